#pragma once

#include "platform/media/mailmessage.h"

#include <QString>

#include <functional>

namespace platform {

// How a composed mail ended, as the phone's composer reports it.
enum class MailComposeResult { Cancelled, Saved, Sent, Failed };

// The system mail composer. A screen asks whether mail can be sent at all, then hands over one
// message; the answer comes once, on the main thread, always after compose() has returned.
class MailComposer
{
  public:
    // The text is the error for Failed, and the file the message was kept in for Saved (empty
    // where the composer does not say).
    using Completion = std::function<void(MailComposeResult result, const QString& error)>;

    virtual ~MailComposer() = default;

    [[nodiscard]] virtual bool canSendMail() const = 0;
    virtual void compose(const MailMessage& message, Completion completion) = 0;

    // The program's composer: the one installed through SharedInstance<MailComposer>, else the
    // desktop composer.
    static MailComposer& shared();
};

} // namespace platform
