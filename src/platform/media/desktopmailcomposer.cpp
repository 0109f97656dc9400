/*
 * Saves a message as an .eml file in an outbox folder. When a hand-over program is found and a
 * mail program is configured, it also starts that program with the subject, plain-text body,
 * attachments and recipients as arguments. The desktop is asked for a mail program once per
 * process, on a background task, and the answer is shared through a future guarded by a mutex.
 * Every outcome reaches the completion through the scheduler with a zero delay, so never from
 * inside compose.
 */
#include "platform/media/desktopmailcomposer.h"

#include "platform/foundation/backgroundtasks.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/log.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/scheduler.h"
#include "platform/media/mimemessage.h"
#include "platform/media/uniquefile.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTextDocumentFragment>
#include <QTimeZone>
#include <QTimer>
#include <QUuid>

#include <future>
#include <mutex>

namespace platform {

namespace {
// Clock seconds are counted from this instant when compose dates a message.
const QDateTime kReferenceDate(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

QString plainText(const MailMessage& message)
{
    // The hand-over gets only the text of an HTML body, with the markup dropped.
    return message.bodyIsHTML ? QTextDocumentFragment::fromHtml(message.body).toPlainText() : message.body;
}
} // namespace

DesktopMailComposer::DesktopMailComposer() : DesktopMailComposer(Options{}) {}

DesktopMailComposer::DesktopMailComposer(Options options) : m_options(std::move(options)) {}

// Pending answers hold nothing of the composer, so they may outlive it.
DesktopMailComposer::~DesktopMailComposer() = default;

QString DesktopMailComposer::outbox() const
{
    // An empty option falls back to an Outbox folder under Documents.
    return m_options.outbox.isEmpty() ? Paths::documentsPath(QStringLiteral("Outbox")) : m_options.outbox;
}

bool DesktopMailComposer::outboxWritable() const
{
    const QString dir = outbox();
    // mkpath also succeeds for an existing folder; isWritable then decides.
    return QDir().mkpath(dir) && QFileInfo(dir).isWritable();
}

namespace {

bool askDesktopForMailProgram()
{
    const QString platform = QGuiApplication::platformName();
    // Headless Qt platforms have no desktop to ask, so the answer is no without starting any
    // process.
    if (platform.isEmpty() || platform == QLatin1String("offscreen") ||
        platform == QLatin1String("minimal")) {
        return false;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        return false;
    }
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (query.isEmpty()) {
        return false;
    }
    QProcess process;
    process.start(query, {QStringLiteral("query"), QStringLiteral("default"),
                          QStringLiteral("x-scheme-handler/mailto")});
    // A query that fails or takes over three seconds counts as no mail program, and the process is
    // killed and given a second to end.
    if (!process.waitForFinished(3000) || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    // xdg-mime prints the handler set for mailto links, so any non-blank output means one is set.
    return !process.readAllStandardOutput().trimmed().isEmpty();
}

std::shared_future<bool>& mailProgramAnswer()
{
    static std::shared_future<bool> answer;
    return answer;
}

std::mutex& mailProgramMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

void DesktopMailComposer::lookForMailProgram()
{
    std::scoped_lock lock(mailProgramMutex());
    // An invalid future means nobody has asked yet; under the mutex only the first caller starts
    // the query, and later ones share its future.
    if (!mailProgramAnswer().valid()) {
        // The promise is held by a shared pointer so the background task keeps it alive after this
        // function returns.
        auto asked = std::make_shared<std::promise<bool>>();
        mailProgramAnswer() = asked->get_future().share();
        // The program waits for the question at its end, as it does for its other background work.
        BackgroundTasks::program().start([asked] { asked->set_value(askDesktopForMailProgram()); });
    }
}

bool DesktopMailComposer::desktopHasMailProgram()
{
    lookForMailProgram();
    std::shared_future<bool> answer;
    {
        std::scoped_lock lock(mailProgramMutex());
        answer = mailProgramAnswer();
    }
    // Blocks until the background query answers, without holding the mutex while it waits.
    return answer.get();
}

QString DesktopMailComposer::handover() const
{
    const QString& program = m_options.handoverProgram;
    // A name with a slash must itself be executable; a bare name is looked up on the PATH.
    const QString found = program.contains(QLatin1Char('/'))
                              ? (QFileInfo(program).isExecutable() ? program : QString())
                              : QStandardPaths::findExecutable(program);
    if (found.isEmpty()) {
        return {};
    }
    const bool configured =
        m_options.mailProgramConfigured ? m_options.mailProgramConfigured() : desktopHasMailProgram();
    return configured ? found : QString();
}

bool DesktopMailComposer::canSendMail() const
{
    // Either a writable outbox or a usable hand-over is enough.
    return outboxWritable() || !handover().isEmpty();
}

void DesktopMailComposer::compose(const MailMessage& message, Completion completion)
{
    // now() seconds become milliseconds after kReferenceDate: 1.5 gives 1500.
    const QDateTime date = kReferenceDate.addMSecs(qint64(Clock::shared().now() * 1000.0));
    const QByteArray boundary = "=_" + QUuid::createUuid().toByteArray(QUuid::Id128);
    const QByteArray eml = MimeMessage::encode(message, date, boundary);
    const QString stem = UniqueFile::safeStem(message.subject);

    // Cleared first so a failed write leaves no stale path for handOver.
    m_lastMessage.clear();
    // Starts as the failure reported for an unwritable outbox; only a writable one tries the real
    // write.
    Result<QString> written = failure(QStringLiteral("the outbox %1 cannot be written").arg(outbox()));
    if (outboxWritable()) {
        written = UniqueFile::write(outbox(), stem, QStringLiteral("eml"), eml);
    }
    if (written) {
        m_lastMessage = *written;
        logInfo(QStringLiteral("mail written to %1").arg(*written));
    } else {
        logWarning(QStringLiteral("mail not written: %1").arg(written.errorMessage()));
    }

    // A hand-over wins over Saved: the message can be both written and handed over, and the answer
    // then comes from the program.
    const QString program = handover();
    if (!program.isEmpty()) {
        handOver(program, message, m_lastMessage, std::move(completion));
        return;
    }
    if (written) {
        answer(MailComposeResult::Saved, *written, std::move(completion));
    } else {
        answer(MailComposeResult::Failed, written.errorMessage(), std::move(completion));
    }
}

void DesktopMailComposer::handOver(const QString& program, const MailMessage& message,
                                   const QString& messagePath, Completion completion)
{
    // The attachments go beside the message (or into the temporary folder when there is no
    // outbox), under the names the recipient is meant to see.
    const QString base = messagePath.isEmpty() ? Paths::temporary() : QFileInfo(messagePath).absolutePath();
    const QString stem = messagePath.isEmpty() ? UniqueFile::safeStem(message.subject)
                                               : QFileInfo(messagePath).completeBaseName();
    QStringList arguments{QStringLiteral("--utf8"), QStringLiteral("--subject"),
                          MimeMessage::headerSafe(message.subject), QStringLiteral("--body"),
                          plainText(message)};
    if (!message.attachments.isEmpty()) {
        auto folder = UniqueFile::write(base, stem + QStringLiteral(" attachments"), {}, {});
        // A unique, empty placeholder claims the folder name; the folder takes its place.
        QString dir;
        // If any of the three steps fails, dir stays empty and the first attachment answers
        // Failed.
        if (folder && QFile::remove(*folder) && QDir().mkpath(*folder)) {
            dir = *folder;
        }
        for (const MailAttachment& a : message.attachments) {
            // Split into stem and suffix, the form UniqueFile::write takes.
            const QFileInfo name(MimeMessage::attachmentFileName(a.fileName));
            auto file = dir.isEmpty()
                            ? Result<QString>(failure(QStringLiteral("no folder for the attachments")))
                            : UniqueFile::write(dir, name.completeBaseName(), name.suffix(), a.data);
            if (!file) {
                // One failed attachment ends the hand-over before any process starts; attachments
                // already written stay where they are.
                answer(MailComposeResult::Failed, file.errorMessage(), std::move(completion));
                return;
            }
            arguments << QStringLiteral("--attach") << *file;
        }
    }
    for (const QString& r : message.toRecipients) {
        // Commas are dropped and spaces trimmed; a recipient left empty is skipped.
        const QString safe = MimeMessage::headerSafe(r).remove(QLatin1Char(',')).trimmed();
        // A recipient must never be read as an option of the hand-over.
        if (!safe.isEmpty() && !safe.startsWith(QLatin1Char('-'))) {
            arguments << safe;
        }
    }

    // Parented to the composer, so Qt deletes it with the composer if it is still alive.
    auto* process = new QProcess(this);
    process->setProcessChannelMode(QProcess::MergedChannels);
    // done is shared by every copy of finish, so the first of finished, a failed start or the
    // timeout answers and the rest do nothing.
    auto done = std::make_shared<bool>(false);
    auto finish = [this, process, done, completion](MailComposeResult result, const QString& error) {
        if (*done) {
            return;
        }
        *done = true;
        // Drops the process's connections to the composer, so finished or errorOccurred cannot
        // reach finish again.
        process->disconnect(this);
        if (process->state() == QProcess::NotRunning) {
            // deleteLater rather than delete, since finish may run inside a signal of this very
            // process.
            process->deleteLater();
        } else {
            // Still busy with the mail program: let it go on by itself.
            connect(process, &QProcess::finished, process, &QObject::deleteLater);
        }
        answer(result, error, completion);
    };
    // A normal exit with code 0 is Sent; anything else is Failed, with the program's merged output
    // added to the reason.
    connect(process, &QProcess::finished, this, [process, finish](int code, QProcess::ExitStatus status) {
        if (status == QProcess::NormalExit && code == 0) {
            finish(MailComposeResult::Sent, {});
            return;
        }
        const QString said = QString::fromLocal8Bit(process->readAll()).trimmed();
        const QString why = status == QProcess::CrashExit
                                ? QStringLiteral("the mail hand-over crashed")
                                : QStringLiteral("the mail hand-over ended with status %1").arg(code);
        finish(MailComposeResult::Failed, said.isEmpty() ? why : why + QStringLiteral(": ") + said);
    });
    connect(process, &QProcess::errorOccurred, this, [process, finish](QProcess::ProcessError error) {
        // Only a failed start is handled here, because in that case QProcess emits no finished
        // signal; other errors are left to finished or the timeout.
        if (error == QProcess::FailedToStart) {
            finish(MailComposeResult::Failed,
                   QStringLiteral("the mail program could not be started: %1").arg(process->errorString()));
        }
    });
    // A program still running when the timeout passes counts as Sent and is left to end and delete
    // itself. The process is the timer's context, so the timer is dropped with it.
    QTimer::singleShot(m_options.handoverTimeoutMs, process,
                       [finish] { finish(MailComposeResult::Sent, {}); });
    // Started last, after every connection is made, so even an immediate failure reaches finish.
    process->start(program, arguments);
}

void DesktopMailComposer::answer(MailComposeResult result, const QString& error, Completion completion)
{
    // Without a completion there is nothing to deliver.
    if (!completion) {
        return;
    }
    // A zero delay defers the call to the scheduler; the composer is the target, so cancelling its
    // pending calls drops answers not yet delivered.
    Scheduler::shared().after(
        0, this, [result, error, completion = std::move(completion)] { completion(result, error); });
}

} // namespace platform
