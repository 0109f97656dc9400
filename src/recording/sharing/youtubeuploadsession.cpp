/*
 * Runs one upload to the video service for the share screen, going from the upload form to a
 * progress panel and then to a finished panel. showYouTubeUploadProgress copies the form's fields,
 * starts the upload through the shared service client and keeps its ticket; progress and the
 * result come back through callbacks guarded by a QPointer. On success, the entry's own page is
 * fetched with a size cap and a 30-second scheduler timer, and whatever that gives, the addresses
 * are archived, the registration is sent and the finished panel shown. On failure an alert is
 * shown and the form comes back.
 */
#include "recording/sharing/youtubeuploadsession.h"

#include "ksx/ksxappsgrid.h"
#include "platform/foundation/log.h"
#include "platform/foundation/scheduler.h"
#include "platform/services/boundedreply.h"
#include "platform/services/requestdeadline.h"
#include "platform/social/serviceanswers.h"
#include "platform/social/servicetransfers.h"
#include "platform/social/videoserviceclient.h"
#include "platform/ui/application.h"
#include "recording/sharemainview.h"
#include "recording/sharemainviewdelegate.h"
#include "recording/sharepanel.h"
#include "recording/sharing/commentwithfooter.h"
#include "recording/sharing/ksxprogressbar.h"
#include "recording/sharing/sharetextfield.h"
#include "recording/sharing/sharetextview.h"
#include "recording/sharingsessiondata.h"
#include "recording/youtuberegistration.h"
#include "recording/youtubeupload.h"
#include "recording/youtubeuploadfinished.h"
#include "recording/youtubeuploadprogress.h"

#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {
const QString kDefaultTitle = QStringLiteral("Vellumcast");
const QString kCategory = QStringLiteral("Film");
const QString kKeywords = QStringLiteral("Vellumcast, Quib, Dorv, news desk, talking anchors");
// The maker's key for the video service's upload interface.
const QString kDeveloperKey = QStringLiteral(
    "rtsg54kSP8FOINPYafixVDoV2F60ysLgGBJXFBQr2vtKgfY7QJXUVPlevyO7i6j0NL5pag6agqhkABNXXqS6GH9PX4IcwiwprS");
// In seconds; it serves as both the request's deadline and the delay of the scheduler's watch.
constexpr double kSelfLinkTimeout = 30;
// An entry is a few kilobytes; an answer far larger is not one.
constexpr qint64 kMaxEntryBytes = 1024 * 1024;

// The service's error code and what the user is told about it.
QString messageForCode(const QString& code)
{
    // Codes are compared in lower case, so "BadAuthentication" and "badauthentication" get the
    // same message; any other code gets the general one.
    const QString lower = code.toLower();
    if (lower == QLatin1String("captcharequired")) {
        return QStringLiteral("Cannot upload at the moment. Try again in 10 sec.");
    }
    if (lower == QLatin1String("badauthentication")) {
        return QStringLiteral("Wrong username or password");
    }
    if (lower == QLatin1String("nolinkedyoutubeaccount")) {
        return QStringLiteral(
            "Cannot upload because your Google account is not connected with a YouTube account.");
    }
    return QStringLiteral("Error while uploading to YouTube");
}
} // namespace

YouTubeUploadSession::YouTubeUploadSession(ShareMainView& screen) : m_screen(screen) {}

YouTubeUploadSession::~YouTubeUploadSession()
{
    // A running upload is cancelled along with the session; its callbacks are also guarded by a
    // QPointer, so one arriving after destruction is dropped.
    cancelUpload();
}

YouTubeUpload* YouTubeUploadSession::youtubeupload() const
{
    return m_youtubeupload;
}

YouTubeUploadProgress* YouTubeUploadSession::youTubeUploadProgress() const
{
    return m_youTubeUploadProgress;
}

YouTubeUploadFinished* YouTubeUploadSession::uploadYouTubeFinished() const
{
    return m_uploadYouTubeFinished;
}

void YouTubeUploadSession::cancelUpload()
{
    // kNoTicket means no upload is under way; it is set again here and when the result arrives, so
    // a second cancel does nothing.
    if (m_uploadTicket != platform::VideoServiceClient::kNoTicket) {
        platform::VideoServiceClient::shared().cancel(m_uploadTicket);
        m_uploadTicket = platform::VideoServiceClient::kNoTicket;
    }
}

QString YouTubeUploadSession::getSubstring(const QString& start, const QString& end, const QString& content)
{
    // Returns the text between start and end less one character at each side: start "href=", end
    // "/>" and content "href='abc'/>" give from 5 and endAt 10, so first 6, last 9 and the result
    // "abc".
    const qsizetype at = content.indexOf(start);
    // An empty start would match at 0, so it is refused.
    if (at < 0 || start.isEmpty()) {
        return {};
    }
    const qsizetype from = at + start.size();
    // Only the end marker is matched case-insensitively, and only after the start.
    const qsizetype endAt = content.indexOf(end, from, Qt::CaseInsensitive);
    if (endAt < 0) {
        return {};
    }
    // One quote after the start and one before the end; text too short to hold both has no
    // value between them.
    const qsizetype first = from + 1;
    const qsizetype last = endAt - 1;
    if (last <= first) {
        return {};
    }
    return content.mid(first, last - first);
}

void YouTubeUploadSession::showYouTubeUpload()
{
    if (!m_screen.panel()) {
        return;
    }
    // A form whose views were never made is thrown away and built again.
    if (!m_youtubeupload || !m_youtubeupload->usernameView()) {
        delete m_youtubeupload.data();
        m_youtubeupload = new YouTubeUpload(m_screen.panel());
        m_youtubeupload->loadViewWithDelegate(&m_screen);
    } else {
        // The keyring may have turned the last password down since the form was made.
        m_youtubeupload->refreshPasswordNotice();
    }
    // The default title fills only an empty field, so a title typed earlier survives the form
    // being shown again.
    if (m_youtubeupload->titleView()->text().isEmpty()) {
        m_youtubeupload->titleView()->setText(kDefaultTitle);
    }
    sharepanel::show(m_youtubeupload);
}

void YouTubeUploadSession::closeYouTubeUpload()
{
    sharepanel::hide(m_youtubeupload);
    m_screen.closeShareMainViewWithActionSheetBackOn();
}

void YouTubeUploadSession::showYouTubeUploadProgress()
{
    // Needs the form, since the upload's fields are read from it below.
    if (!m_screen.panel() || !m_youtubeupload) {
        return;
    }
    if (!m_youTubeUploadProgress) {
        m_youTubeUploadProgress = new YouTubeUploadProgress(m_screen.panel());
    }
    // Loaded again on every show, even when the panel is reused.
    m_youTubeUploadProgress->loadViewWithDelegate(&m_screen);
    // The credentials stay in the session for the upload call; the title and description go to the
    // screen, from which they are later archived.
    m_ytUsername = m_youtubeupload->usernameView()->text();
    m_ytPassword = m_youtubeupload->passwordView()->text();
    m_screen.setYtTitle(m_youtubeupload->titleView()->text());
    m_screen.setYtDescription(m_youtubeupload->descriptionView()->toPlainText());
    sharepanel::hide(m_youtubeupload);
    sharepanel::show(m_youTubeUploadProgress);
    m_youTubeUploadProgress->progressView()->show();
    // Set to zero before the upload starts, so a reused panel does not show the last upload's
    // progress.
    m_youTubeUploadProgress->progressView()->setProgress(0);
    shareVideo();
}

void YouTubeUploadSession::shareVideo()
{
    // The user's words first, then the promotion on one line.
    const KsxAppsGrid* grid = KsxAppsGrid::sharedAppsGrid();
    // Without an apps grid the promotion is empty.
    QString promo = grid ? grid->promoText() : QString();
    promo.replace(QLatin1Char('\n'), QLatin1Char(' '));
    uploadVideoFileWithUserName(
        m_ytUsername, m_ytPassword, m_screen.videoPath(), m_screen.ytTitle(), kCategory,
        commentWithFooter(m_screen.ytDescription(), promo, QLatin1Char(' ')), kKeywords);
}

void YouTubeUploadSession::uploadVideoFileWithUserName(const QString& username, const QString& password,
                                                       const QString& videoPath, const QString& title,
                                                       const QString& category, const QString& description,
                                                       const QString& keywords)
{
    // The idle timer stays off until the result comes or the user stops the upload.
    platform::Application::shared().setIdleTimerDisabled(true);
    platform::VideoServiceClient& service = platform::VideoServiceClient::shared();
    // The one service of the process, set up again for every upload: the credentials change.
    service.setServiceShouldFollowNextLinks(true);
    service.setIsServiceRetryEnabled(true);
    // An empty user name clears both credentials and drops any password that was typed.
    if (username.isEmpty()) {
        service.setUserCredentials(QString(), QString());
    } else {
        service.setUserCredentials(username, password);
    }
    service.setDeveloperKey(kDeveloperKey);

    platform::VideoUploadEntry entry;
    entry.title = title;
    entry.description = description;
    entry.category = category;
    // Empty pieces between commas are skipped and each word is trimmed, so "a, b,,c" gives a, b
    // and c.
    for (const QString& word : keywords.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        entry.keywords << word.trimmed();
    }
    entry.isPrivate = false;
    entry.filePath = videoPath;
    // The slug is the file name alone, and the MIME type is chosen from it.
    entry.slug = QFileInfo(videoPath).fileName();
    entry.mimeType = platform::VideoServiceClient::mimeTypeForFileName(entry.slug);

    // The callbacks can come after the session is gone; the QPointer makes them do nothing then.
    QPointer<YouTubeUploadSession> self(this);
    m_uploadTicket = service.insertEntry(
        entry, service.uploadUrlForUser(QStringLiteral("default")),
        [self](qint64 delivered, qint64 total) {
            if (self) {
                self->youTubeUploadProgress(delivered, total);
            }
        },
        [self](const platform::VideoUploadResult& result) {
            if (self) {
                self->youTubeUploadFinished(result);
            }
        });
}

void YouTubeUploadSession::youTubeUploadProgress(qint64 delivered, qint64 total)
{
    if (!m_youTubeUploadProgress) {
        return;
    }
    // Zero or negative counts show an empty bar; 3 MB of 4 MB shows 0.75, and the ratio is capped
    // at 1.
    const double part = delivered > 0 && total > 0 ? double(delivered) / double(total) : 0.0;
    m_youTubeUploadProgress->progressView()->setProgress(std::min(part, 1.0));
}

void YouTubeUploadSession::stopUploadClicked()
{
    // Order: the idle timer comes back on, the upload is cancelled, any entry fetch and its timer
    // are stopped, and the screen shows the form again.
    platform::Application::shared().setIdleTimerDisabled(false);
    cancelUpload();
    stopSelfLinkFetch();
    hideUploadProgress();
    m_screen.showYouTubeUpload();
}

void YouTubeUploadSession::hideUploadProgress()
{
    sharepanel::hide(m_youTubeUploadProgress);
}

void YouTubeUploadSession::closeUploadToYouTubeOnErrorView()
{
    hideUploadProgress();
    m_screen.showYouTubeUpload();
}

void YouTubeUploadSession::youTubeUploadFinished(const platform::VideoUploadResult& result)
{
    // The ticket is used up once the result comes, so a later cancelUpload does not pass it to the
    // service.
    m_uploadTicket = platform::VideoServiceClient::kNoTicket;
    platform::Application::shared().setIdleTimerDisabled(false);
    if (!result.ok) {
        youTubeUploadFailed(result);
        return;
    }
    // The raw entry is kept so it can be sent with the registration after the fetch.
    m_uploadedEntryXml = result.entryXml;
    m_screen.setYoutubeVideoUrl(result.firstLink);
    // Cleared so nothing from an earlier upload is left when the fetch yields no addresses.
    m_screen.setYoutubeVideoThumbUrl({});
    m_screen.setYoutubeVideoSwfUrl({});
    // The entry's own page holds the thumbnail and the player. It is fetched without holding up
    // the screen; whatever the fetch gives, the registration and the result follow.
    // An address the service gave is only ever fetched from the network: never a file of the
    // user's. An inline (data:) page carries its own text.
    const QUrl selfLink(result.selfLink);
    const QString scheme = selfLink.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
        scheme != QLatin1String("data")) {
        platform::logWarning(
            QStringLiteral("the uploaded entry's address is no web address: %1").arg(result.selfLink));
        // With no fetch, an empty entry goes straight to the same ending a failed fetch reaches.
        youTubeEntryFetched({});
        return;
    }
    QNetworkRequest request(selfLink);
    // The whole fetch has its 30 s, as the screen's own watch below holds it to.
    platform::setRequestDeadline(request, kSelfLinkTimeout);
    QNetworkReply* reply = platform::BoundedReply::send(request, "GET", kMaxEntryBytes);
    // The pending reply is tracked so the timer and stopSelfLinkFetch can abort it, and a stopped
    // reply's finish can be told apart from the current one's.
    m_selfLinkFetch = reply;
    // Held in the handler's capture, so it lives as long as that connection.
    auto transfer = std::make_shared<platform::ServiceTransfers::Token>();
    connect(reply, &QNetworkReply::finished, this, [this, reply, transfer] {
        reply->deleteLater();
        // A reply that is no longer the tracked one was stopped; its finish is ignored, so the
        // ending does not run for it.
        if (m_selfLinkFetch != reply) {
            return;
        }
        m_selfLinkFetch = nullptr;
        // The timer is cancelled under the same screen and name it was scheduled with.
        platform::Scheduler::shared().cancel(&m_screen, QStringLiteral("selfLinkTimeout"));
        if (reply->error() != QNetworkReply::NoError) {
            platform::logWarning(
                QStringLiteral("the uploaded entry could not be fetched: %1").arg(reply->errorString()));
        }
        const QByteArray entry = reply->error() == QNetworkReply::NoError
                                     ? platform::BoundedReply::of(reply)->body()
                                     : QByteArray();
        youTubeEntryFetched(entry);
    });
    platform::Scheduler::shared().after(
        kSelfLinkTimeout, &m_screen,
        [this] {
            // If the fetch has already finished, m_selfLinkFetch is null and the timer does
            // nothing.
            if (QNetworkReply* late = m_selfLinkFetch) {
                platform::logWarning(QStringLiteral("the uploaded entry did not come in time"));
                // The abort ends the fetch as a failure, which carries on without the addresses.
                late->abort();
            }
        },
        QStringLiteral("selfLinkTimeout"));
}

void YouTubeUploadSession::stopSelfLinkFetch()
{
    // m_selfLinkFetch is cleared before the abort, so when the aborted reply finishes, its handler
    // sees a different reply and returns without reaching youTubeEntryFetched.
    platform::Scheduler::shared().cancel(&m_screen, QStringLiteral("selfLinkTimeout"));
    if (QNetworkReply* reply = m_selfLinkFetch) {
        m_selfLinkFetch = nullptr;
        reply->abort();
    }
}

void YouTubeUploadSession::youTubeEntryFetched(const QByteArray& entry)
{
    // The thumbnail address is written even when empty; the player address is set only when one
    // was found, and then with autoplay added.
    const auto media = platform::ServiceAnswers::mediaAddresses(QString::fromUtf8(entry));
    m_screen.setYoutubeVideoThumbUrl(media.thumbnailUrl);
    if (!media.contentUrl.isEmpty()) {
        m_screen.setYoutubeVideoSwfUrl(media.contentUrl + QStringLiteral("&autoplay=1"));
    }

    // The screen's fields are copied into the session and archived together.
    SharingSessionData& s = m_screen.session();
    s.ytTitle = m_screen.ytTitle();
    s.ytDescription = m_screen.ytDescription();
    s.youtubeVideoSwfUrl = m_screen.youtubeVideoSwfUrl();
    s.youtubeVideoThumbUrl = m_screen.youtubeVideoThumbUrl();
    s.youtubeVideoUrl = m_screen.youtubeVideoUrl();
    s.archive();

    YouTubeRegistration::send(m_screen.youtubeVideoUrl(),
                              m_screen.delegate() ? m_screen.delegate()->getNewsVideoTypeStr() : QString(),
                              m_uploadedEntryXml);

    if (m_youTubeUploadProgress) {
        m_youTubeUploadProgress->progressView()->hide();
    }
    closeUploadToYouTubeViews();
    // The rating dialog follows the finished panel only for a user who has not rated yet.
    if (!m_screen.hasUserRatedApplication()) {
        m_screen.showUserApplicationRateDialog();
    }
}

void YouTubeUploadSession::youTubeUploadFailed(const platform::VideoUploadResult& result)
{
    const QVariantMap& info = result.errorUserInfo;
    // The code can come under either key; the lower-case key wins.
    QString code = info.value(QStringLiteral("error")).toString();
    if (code.isEmpty()) {
        code = info.value(QStringLiteral("Error")).toString();
    }
    QString message;
    // A code picks a fixed message; without one the service's description, or else its failure
    // reason, is shown as it is and may be empty.
    if (!code.isEmpty()) {
        message = messageForCode(code);
    } else {
        message = info.value(QStringLiteral("NSLocalizedDescription")).toString();
        if (message.isEmpty()) {
            message = info.value(QStringLiteral("NSLocalizedFailureReason")).toString();
        }
    }
    // Only the unlinked-account case gets a second button, under its own alert tag.
    if (code.compare(QLatin1String("nolinkedyoutubeaccount"), Qt::CaseInsensitive) == 0) {
        m_screen.showAlert(ShareMainView::kAlertYouTubeNotLinked, QStringLiteral("Error"), message,
                           QStringLiteral("OK"), {QStringLiteral("Link my account")});
    } else {
        m_screen.showAlert(0, QStringLiteral("Error"), message, QStringLiteral("OK"));
    }
    // Goes back to the form, whose fields are left as they were, so the user can try again.
    closeUploadToYouTubeOnErrorView();
}

void YouTubeUploadSession::closeUploadToYouTubeViews()
{
    platform::Application::shared().setIdleTimerDisabled(false);
    hideUploadProgress();
    m_screen.justShowYouTubeFinished();
}

void YouTubeUploadSession::justShowYouTubeFinished()
{
    if (!m_screen.panel()) {
        return;
    }
    // The finished panel is made and loaded once, then reused.
    if (!m_uploadYouTubeFinished) {
        m_uploadYouTubeFinished = new YouTubeUploadFinished(m_screen.panel());
        m_uploadYouTubeFinished->loadViewWithDelegate(&m_screen);
    }
    sharepanel::show(m_uploadYouTubeFinished);
}

void YouTubeUploadSession::closeUploadYouTubeFinished()
{
    // The share is logged when the finished panel is closed, not when the upload ends.
    m_screen.logSharedEvent(QStringLiteral("youtube"));
    sharepanel::hide(m_uploadYouTubeFinished);
    m_screen.closeModalDialog();
}

void YouTubeUploadSession::removeYouTubeUploadFinished()
{
    // Hides the panel without logging or closing the dialog, unlike closeUploadYouTubeFinished.
    sharepanel::hide(m_uploadYouTubeFinished);
}
