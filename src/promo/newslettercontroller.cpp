/*
 * Runs the newsletter question from check to close. checkIfUserHasSubscribedToNewsletter reads
 * "letter.txt" to decide whether the question is due and, if so, shows the YES/NO alert. On YES a
 * mail with a device token is composed to the grid's address. The compose result is recorded back
 * into "letter.txt" and shown in a result alert. Dismissing that alert, or cancelling the mail,
 * schedules sendMailDismissMailDialog, which tells the delegate about a sent mail and then tells
 * the stored host that the flow has ended. The host, delegate, pending token, event suffix and
 * sent flag live on the controller between these asynchronous steps.
 */
#include "newslettercontroller.h"

#include "ksx/ksxanalitics.h"
#include "ksx/ksxappsgrid.h"
#include "ksx/ksxuidevicehardware.h"
#include "ksx/ksxurlutils.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/propertylist.h"
#include "platform/foundation/scheduler.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/media/mailcomposer.h"
#include "platform/ui/alertview.h"

#include <QDateTime>
#include <QTimeZone>

namespace {

// Both delayed dismiss calls are scheduled under this one name.
const QString kDismiss = QStringLiteral("sendMailDismissMailDialog");
// Prefixed to the device identifier before hashing, so the token is not the hash of the bare
// identifier.
const char* const kTokenSalt = "p31907QWZmo=!hxeksrtgycvd&[&[]83^~-!+^^";

// Seconds between the Unix epoch and the reference date the clock counts from.
constexpr double kReferenceToUnix = 978307200.0;

// Turns clock seconds into a UTC date via milliseconds since the Unix epoch; for example, clock 0
// becomes 978307200000 ms.
QDateTime dateFromClock(double referenceSeconds)
{
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>((referenceSeconds + kReferenceToUnix) * 1000.0),
                                          Qt::UTC);
}

// Inverse of dateFromClock; the date's precision is whole milliseconds, so anything finer is lost.
double clockFromDate(const QDateTime& date)
{
    return static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0 - kReferenceToUnix;
}

} // namespace

// Cancels delayed calls bound to this controller, since their lambdas capture `this`.
NewsletterController::~NewsletterController()
{
    platform::Scheduler::shared().cancelAll(this);
}

NewsletterController& NewsletterController::sharedNewsletter()
{
    // Never destroyed: its delayed calls must not be cancelled on a scheduler already gone.
    return platform::SharedInstance<NewsletterController>::orKept();
}

QString NewsletterController::letterFilePath()
{
    return platform::Paths::documentsPath(QStringLiteral("letter.txt"));
}

// Only a dictionary counts; a file holding any other value type is treated like a missing one.
std::optional<QVariantMap> NewsletterController::readLetter()
{
    const auto value = platform::PropertyList::readFile(letterFilePath());
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value->toMap();
}

// "tkn" plus the SHA-1 of the salt and the device identifier, so it depends only on that
// identifier.
QString NewsletterController::getNewCode()
{
    return QStringLiteral("tkn") + KsxURLUtils::sha1StringWithString(QLatin1String(kTokenSalt) +
                                                                     KsxUIDeviceHardware::uniqueIdentifier());
}

// Returns true to mean "don't ask". m_lastAskCount is cleared first so an early return never
// leaves a stale count for the dialog. Checks run in this order: no mail account gives true, and
// so does a grid that already has a code or has no address. After that, a missing file gives false
// (ask), a string "code" gives true, and a missing "askCount" gives false.
bool NewsletterController::hasUserSubscribedToNewsletter()
{
    m_lastAskCount = 0;
    if (!platform::MailComposer::shared().canSendMail())
        return true;
    KsxAppsGrid* grid = KsxAppsGrid::sharedAppsGrid();
    if (!grid->newsletterSubscriptionCode().isEmpty() || grid->newsletterSubscribeEmail().isEmpty())
        return true;
    const auto letter = readLetter();
    if (!letter)
        return false;
    const QVariant code = letter->value(QStringLiteral("code"));
    if (code.typeId() == QMetaType::QString) {
        // The "none" code is pushed to the grid so it gets sent on the next grid request.
        if (code.toString() == QLatin1String("none"))
            forceGridUpdateWithCode(QStringLiteral("none"));
        return true;
    }
    if (!letter->contains(QStringLiteral("askCount")))
        return false;
    m_lastAskCount = letter->value(QStringLiteral("askCount")).toInt();
    // After one ask the question waits two days; for example, asked at clock 1000, it stays not
    // due until now reaches 173800. A missing or invalid date counts as clock 0. A count of 2 or
    // more never asks again.
    if (m_lastAskCount <= 1) {
        const QDateTime asked = letter->value(QStringLiteral("askDate")).toDateTime();
        const double askedAt = asked.isValid() ? clockFromDate(asked) : 0;
        return platform::Clock::shared().now() < askedAt + kAskAgainAfter;
    }
    return true;
}

bool NewsletterController::checkIfUserHasSubscribedToNewsletter(NewsletterHost* host)
{
    const bool subscribed = hasUserSubscribedToNewsletter();
    // The count read from the file is passed on, so the event suffix names which ask this is.
    if (!subscribed)
        showNewsletterSubscribeDialog(host, m_lastAskCount);
    return subscribed;
}

void NewsletterController::showNewsletterSubscribeDialog(NewsletterHost* host, int askCount)
{
    m_didSendNewsletterMail = false;
    // Analytics suffix: count 0 gives " 1", count 1 gives " 2", and a negative count gives "
    // about".
    m_eventAppendAskCount =
        askCount >= 0 ? QStringLiteral(" %1").arg(askCount + 1) : QStringLiteral(" about");
    // Kept so closeNewsletterSubscription can tell this host when the flow ends.
    m_viewCont = host;
    auto* alert = new platform::AlertView(QString(), QStringLiteral("Subscribe to Chumline Newsletter?"),
                                          QStringLiteral("NO"), {QStringLiteral("YES")},
                                          [this](platform::AlertView*, int index) { answer(index); });
    alert->setTag(kQuestionTag);
    alert->show();
    m_didShowNewsletterAlert = true;
}

void NewsletterController::answer(int buttonIndex)
{
    // YES goes on to the mail; anything else records a declined ask and ends the flow at once.
    if (buttonIndex == 1) {
        KsxAnalitics::logNewsletterSubscription(QStringLiteral("subscribe") + m_eventAppendAskCount);
        showNewsleterRegisterEmailView();
        return;
    }
    KsxAnalitics::logNewsletterSubscription(QStringLiteral("no") + m_eventAppendAskCount);
    userWasAskedToSubscribeToNewsletter(false, QString());
    closeNewsletterSubscription();
}

void NewsletterController::showNewsleterRegisterEmailView()
{
    // Cleared so a delegate hears of a mail only if this compose actually sends one.
    m_didSendNewsletterMail = false;
    KsxAppsGrid* grid = KsxAppsGrid::sharedAppsGrid();
    const QString address = grid->newsletterSubscribeEmail();
    // With no address there is nothing to mail, so the flow just ends.
    if (address.isEmpty()) {
        closeNewsletterSubscription();
        return;
    }
    // Made before composing so that the token in the body matches the one the result handler
    // records.
    m_pendingCode = getNewCode();
    platform::MailComposer& composer = platform::MailComposer::shared();
    // An alert explains the missing mail setup and the flow closes without touching "letter.txt".
    if (!composer.canSendMail()) {
        auto* alert = new platform::AlertView(
            QStringLiteral("Error"),
            QStringLiteral("Cannot send email, your email client is not configured."), QStringLiteral("OK"));
        alert->show();
        closeNewsletterSubscription();
        return;
    }
    platform::MailMessage message;
    message.toRecipients = {address};
    message.subject = grid->newsletterSubscribeSubject().isEmpty()
                          ? QStringLiteral("I subscribe to the Chumline Newsletter")
                          : grid->newsletterSubscribeSubject();
    // The default body ends with the token label and a space; the token is then appended to
    // whichever body is used.
    message.body = grid->newsletterSubscribeBody().isEmpty()
                       ? QStringLiteral("Notify me about new apps and other fun stuff from Kestrix.") +
                             QStringLiteral("\n\n%1 ").arg(QStringLiteral("Subscription token:"))
                       : grid->newsletterSubscribeBody();
    message.body += m_pendingCode;
    // The handler captures `this`; the shared controller is never destroyed, so the capture stays
    // valid.
    composer.compose(message, [this](platform::MailComposeResult result, const QString& error) {
        switch (result) {
        case platform::MailComposeResult::Sent:
            KsxAnalitics::logNewsletterSubscriptionEmailSent(m_eventAppendAskCount);
            // Only a sent mail sets this flag, so only a sent mail is reported to the delegate on
            // dismiss.
            m_didSendNewsletterMail = true;
            userWasAskedToSubscribeToNewsletter(true, m_pendingCode);
            showResult(QStringLiteral("Info"), QStringLiteral("Mail was sent."));
            break;
        case platform::MailComposeResult::Saved:
            // A saved draft is recorded like a sent mail (askCount 2 plus code), but the delegate
            // is not told.
            userWasAskedToSubscribeToNewsletter(true, m_pendingCode);
            showResult(
                QStringLiteral("Info"),
                platform::Paths::withFolderOf(QStringLiteral("Mail was saved to drafts folder."), error));
            break;
        case platform::MailComposeResult::Failed:
            userWasAskedToSubscribeToNewsletter(false, QString());
            showResult(QStringLiteral("Error"), QStringLiteral("Mail was not sent. Error: %1").arg(error));
            break;
        case platform::MailComposeResult::Cancelled:
            // Failed and cancelled mails count as a declined ask; a cancel skips the result alert
            // and dismisses after 0.5 s.
            userWasAskedToSubscribeToNewsletter(false, QString());
            platform::Scheduler::shared().after(
                0.5, this, [this] { sendMailDismissMailDialog(); }, kDismiss);
            break;
        }
    });
}

// Any button on the result alert schedules the final dismiss half a second later.
void NewsletterController::showResult(const QString& title, const QString& message)
{
    auto* alert =
        new platform::AlertView(title, message, QStringLiteral("OK"), {}, [this](platform::AlertView*, int) {
            platform::Scheduler::shared().after(
                0.5, this, [this] { sendMailDismissMailDialog(); }, kDismiss);
        });
    alert->setTag(kResultTag);
    alert->show();
}

// A subscribed answer stores askCount 2, which stops all asking; a decline increments the count.
// For example, with no file a decline stores 1, so the next ask waits two days; a second decline
// stores 2. A nonempty code is stored too, and from then on every check returns true at the "code"
// test. A failed write is ignored.
void NewsletterController::userWasAskedToSubscribeToNewsletter(bool subscribed, const QString& code)
{
    QVariantMap letter = readLetter().value_or(QVariantMap());
    const int count = letter.contains(QStringLiteral("askCount"))
                          ? letter.value(QStringLiteral("askCount")).toInt() + 1
                          : 1;
    letter.insert(QStringLiteral("askCount"), subscribed ? 2 : count);
    letter.insert(QStringLiteral("askDate"), dateFromClock(platform::Clock::shared().now()));
    if (!code.isEmpty())
        letter.insert(QStringLiteral("code"), code);
    (void)platform::PropertyList::writeFile(letterFilePath(), letter);
}

// The delegate is cleared after use, so it must be set again before each flow if it should hear of
// the next mail.
void NewsletterController::sendMailDismissMailDialog()
{
    if (m_didSendNewsletterMail && m_delegate)
        m_delegate->newsletterSubscriptionMailSent();
    m_didSendNewsletterMail = false;
    m_delegate = nullptr;
    closeNewsletterSubscription();
}

void NewsletterController::closeNewsletterSubscription()
{
    // The host is cleared before it is called, so it hears at most once per flow, even though
    // several paths reach this.
    NewsletterHost* host = std::exchange(m_viewCont, nullptr);
    if (host)
        host->didCloseNewsletterSubscription();
}

void NewsletterController::forceGridUpdateWithCode(const QString& code)
{
    KsxAppsGrid* grid = KsxAppsGrid::sharedAppsGrid();
    grid->setNewsletterSubscriptionCodeToSend(code);
    // The code is always stored; a refresh is forced only while the grid has made at most 9
    // requests.
    if (grid->gridRequestsCounter() <= 9) {
        grid->setForceGridRefreshFlag(true);
        grid->updateGridItemsIfNeeded();
    }
}
