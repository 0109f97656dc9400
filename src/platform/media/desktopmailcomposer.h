#pragma once

#include "platform/media/mailcomposer.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QProcess;

namespace platform {

// Mail on a desktop. Every message is written as an .eml file into an outbox folder (never over
// an earlier one); that alone ends as "saved", a draft the user can open with any mail program.
// In a window session with a mail program configured, the message then goes to that program
// with the desktop's mail hand-over (xdg-email, the attachments as files beside the message):
// "sent" when the hand-over succeeded, "failed" with the reason otherwise. Mail cannot be sent
// when there is neither a writable outbox nor a hand-over.
class DesktopMailComposer : public QObject, public MailComposer
{
    Q_OBJECT

  public:
    struct Options
    {
        // Empty: "Outbox" under the Documents folder, looked up at each use.
        QString outbox;
        // The hand-over program, looked up on the PATH unless it is a path.
        QString handoverProgram = QStringLiteral("xdg-email");
        // Whether there is a window session with a mail program configured; unset asks the
        // desktop (a display, and a handler for mailto links).
        std::function<bool()> mailProgramConfigured;
        // How long the hand-over may take before the mail program counts as having it.
        int handoverTimeoutMs = 30000;
    };

    DesktopMailComposer();
    explicit DesktopMailComposer(Options options);
    ~DesktopMailComposer() override;

    [[nodiscard]] bool canSendMail() const override;
    void compose(const MailMessage& message, Completion completion) override;

    [[nodiscard]] QString outbox() const;
    // The hand-over program when it exists and a mail program is configured, else empty.
    [[nodiscard]] QString handover() const;
    // The message file written by the last compose(), empty when none could be written.
    [[nodiscard]] QString lastMessagePath() const { return m_lastMessage; }
    // Asks the desktop, as a background task of the program's, whether a mail program is
    // configured: the answer takes a child process that can need seconds, so a window session
    // asks at start and a share finds the answer ready.
    static void lookForMailProgram();

  private:
    [[nodiscard]] bool outboxWritable() const;
    void handOver(const QString& program, const MailMessage& message, const QString& messagePath,
                  Completion completion);
    void answer(MailComposeResult result, const QString& error, Completion completion);
    [[nodiscard]] static bool desktopHasMailProgram();

    Options m_options;
    QString m_lastMessage;
};

} // namespace platform
