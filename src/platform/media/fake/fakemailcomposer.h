#pragma once

#include "platform/media/mailcomposer.h"

#include <QList>

#include <memory>

namespace platform {

// A composer for tests: it keeps every message and answers with the scripted result through the
// scheduler, as the real one does.
class FakeMailComposer : public MailComposer
{
  public:
    ~FakeMailComposer() override;

    [[nodiscard]] bool canSendMail() const override { return m_canSend; }
    void compose(const MailMessage& message, Completion completion) override;

    void setCanSendMail(bool can) { m_canSend = can; }
    void setResult(MailComposeResult result, QString error = {})
    {
        m_result = result;
        m_error = std::move(error);
    }
    [[nodiscard]] const QList<MailMessage>& messages() const { return m_messages; }

  private:
    bool m_canSend = true;
    MailComposeResult m_result = MailComposeResult::Sent;
    QString m_error;
    QList<MailMessage> m_messages;
    // Answers still pending when the fake goes are dropped.
    std::shared_ptr<int> m_alive = std::make_shared<int>();
};

} // namespace platform
