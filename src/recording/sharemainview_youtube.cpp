// The share screen's video-service target: the form, the upload with its progress and stop,
// the uploaded entry's addresses, the registration with the maker's host and the result view.
#include "recording/sharemainview.h"

#include "ksx/ksxappsgrid.h"
#include "platform/foundation/log.h"
#include "platform/foundation/scheduler.h"
#include "platform/services/boundedreply.h"
#include "platform/social/serviceanswers.h"
#include "platform/social/servicetransfers.h"
#include "platform/social/videoserviceclient.h"
#include "platform/ui/application.h"
#include "recording/sharemainviewdelegate.h"
#include "recording/sharepanel.h"
#include "recording/sharing/ksxprogressbar.h"
#include "recording/sharing/sharetextfield.h"
#include "recording/sharing/sharetextview.h"
#include "recording/sharingsessiondata.h"
#include "recording/youtuberegistration.h"
#include "recording/youtubeupload.h"
#include "recording/youtubeuploadfinished.h"
#include "recording/youtubeuploadprogress.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {
const QString kDefaultTitle = QStringLiteral("Vellumcast");
const QString kCategory = QStringLiteral("Film");
// uploadVideoFileWithUserName splits these on commas and trims each word.
const QString kKeywords = QStringLiteral("Vellumcast, Quib, Dorv, news desk, talking anchors");
// The maker's key for the video service's upload interface.
const QString kDeveloperKey = QStringLiteral(
    "rtsg54kSP8FOINPYafixVDoV2F60ysLgGBJXFBQr2vtKgfY7QJXUVPlevyO7i6j0NL5pag6agqhkABNXXqS6GH9PX4IcwiwprS");
// Handed to the scheduler. When it fires, a fetch of the entry's page that is still running is
// aborted.
constexpr double kSelfLinkTimeout = 30;
// An entry is a few kilobytes; an answer far larger is not one.
constexpr qint64 kMaxEntryBytes = 1024 * 1024;

// The service's error code and what the user is told about it.
QString messageForCode(const QString& code)
{
    // Codes are matched case-insensitively, so "BadAuthentication" and "badauthentication" give
    // the same text. Unknown codes get the generic upload message.
    const QString lower = code.toLower();
    if (lower == QLatin1String("captcharequired")) {
        return QStringLiteral("Cannot upload at the moment. Try again in 10 sec.");
    }
    if (lower == QLatin1String("badauthentication")) {
        return QStringLiteral("Wrong username or password");
    }
    if (lower == QLatin1String("nolinkedyoutubeaccount")) {
        return QStringLiteral("Cannot upload because your Google account is not connected with a YouTube account.");
    }
    return QStringLiteral("Error while uploading to YouTube");
}
} // namespace

// Plain accessors for the three panels. Each can be null before its panel is first created.
YouTubeUpload* ShareMainView::youtubeupload() const
{
    return m_youtubeupload;
}

YouTubeUploadProgress* ShareMainView::youTubeUploadProgress() const
{
    return m_youTubeUploadProgress;
}

YouTubeUploadFinished* ShareMainView::uploadYouTubeFinished() const
{
    return m_uploadYouTubeFinished;
}

// Takes the value between a start marker and an end marker, dropping one character at each side.
// For example, start "href=", end ">" and content `href="abc">` give from 5, endAt 10, first 6 and
// last 9, so the result is "abc". The start is matched case-sensitively and the end
// case-insensitively.
QString ShareMainView::getSubstring(const QString& start, const QString& end, const QString& content)
{
    const qsizetype at = content.indexOf(start);
    // indexOf finds an empty start at position 0, so an empty start has to be refused explicitly.
    if (at < 0 || start.isEmpty()) {
        return {};
    }
    const qsizetype from = at + start.size();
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

void ShareMainView::showYouTubeUpload()
{
    if (!m_panel) {
        return;
    }
    // The form is built again when it is missing or its fields were never loaded. An existing form
    // keeps what the user typed when it is reopened.
    if (!m_youtubeupload || !m_youtubeupload->usernameView()) {
        // Deleting through the guarded pointer's data is harmless when it is already null.
        delete m_youtubeupload.data();
        m_youtubeupload = new YouTubeUpload(m_panel);
        m_youtubeupload->loadViewWithDelegate(this);
    }
    if (m_youtubeupload->titleView()->text().isEmpty()) {
        m_youtubeupload->titleView()->setText(kDefaultTitle);
    }
    sharepanel::show(m_youtubeupload);
}

void ShareMainView::closeYouTubeUpload()
{
    sharepanel::hide(m_youtubeupload);
    closeShareMainViewWithActionSheetBackOn();
}

void ShareMainView::showYouTubeUploadProgress()
{
    if (!m_panel || !m_youtubeupload) {
        return;
    }
    if (!m_youTubeUploadProgress) {
        m_youTubeUploadProgress = new YouTubeUploadProgress(m_panel);
    }
    m_youTubeUploadProgress->loadViewWithDelegate(this);
    // The fields are copied into members before the form is hidden, because shareVideo and the
    // later steps read the members, not the form.
    m_ytUsername = m_youtubeupload->usernameView()->text();
    m_ytPassword = m_youtubeupload->passwordView()->text();
    m_ytTitle = m_youtubeupload->titleView()->text();
    m_ytDescription = m_youtubeupload->descriptionView()->toPlainText();
    sharepanel::hide(m_youtubeupload);
    sharepanel::show(m_youTubeUploadProgress);
    m_youTubeUploadProgress->progressView()->show();
    // The bar is reset to zero before the upload starts, so a second upload does not begin at the
    // previous upload's progress.
    m_youTubeUploadProgress->progressView()->setProgress(0);
    shareVideo();
}

void ShareMainView::shareVideo()
{
    // The user's words first, then the promotion on one line.
    const KsxAppsGrid* grid = KsxAppsGrid::sharedAppsGrid();
    QString promo = grid ? grid->promoText() : QString();
    // Newlines in the promotion become spaces. It is appended straight after the user's
    // description, with no separator added.
    promo.replace(QLatin1Char('\n'), QLatin1Char(' '));
    uploadVideoFileWithUserName(m_ytUsername, m_ytPassword, m_videoPath, m_ytTitle, kCategory, m_ytDescription + promo,
                                kKeywords);
}

void ShareMainView::uploadVideoFileWithUserName(const QString& username, const QString& password,
                                                const QString& videoPath, const QString& title,
                                                const QString& category, const QString& description,
                                                const QString& keywords)
{
    // The idle timer stays off while the upload runs. Stopping, finishing and closing the upload
    // views turn it back on.
    platform::Application::shared().setIdleTimerDisabled(true);
    platform::VideoServiceClient& service = platform::VideoServiceClient::shared();
    // The one service of the process, set up again for every upload: the credentials change.
    service.setServiceShouldFollowNextLinks(true);
    service.setIsServiceRetryEnabled(true);
    // Without a username, the password is dropped as well and empty credentials are set.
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
    // "Vellumcast, Quib, Dorv" becomes the keywords "Vellumcast", "Quib" and "Dorv". Empty pieces
    // between commas are skipped.
    for (const QString& word : keywords.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        entry.keywords << word.trimmed();
    }
    entry.isPrivate = false;
    entry.filePath = videoPath;
    entry.slug = QFileInfo(videoPath).fileName();
    entry.mimeType = platform::VideoServiceClient::mimeTypeForFileName(entry.slug);

    QPointer<ShareMainView> self(this);
    // The ticket is kept so that stopUploadClicked can cancel this upload.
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

void ShareMainView::youTubeUploadProgress(qint64 delivered, qint64 total)
{
    if (!m_youTubeUploadProgress) {
        return;
    }
    // 512 of 2048 bytes shows 0.25. A zero or negative count shows 0, and more delivered than the
    // total is capped at 1.
    const double part = delivered > 0 && total > 0 ? double(delivered) / double(total) : 0.0;
    m_youTubeUploadProgress->progressView()->setProgress(std::min(part, 1.0));
}

void ShareMainView::stopUploadClicked()
{
    platform::Application::shared().setIdleTimerDisabled(false);
    // The ticket is reset after cancelling, so a second stop cancels nothing.
    if (m_uploadTicket != platform::VideoServiceClient::kNoTicket) {
        platform::VideoServiceClient::shared().cancel(m_uploadTicket);
        m_uploadTicket = platform::VideoServiceClient::kNoTicket;
    }
    // Also ends any page fetch that has already started, so a stop cannot reach the registration
    // or the result view.
    stopSelfLinkFetch();
    hideUploadProgress();
    showYouTubeUpload();
}

void ShareMainView::hideUploadProgress()
{
    sharepanel::hide(m_youTubeUploadProgress);
}

void ShareMainView::closeUploadToYouTubeOnErrorView()
{
    hideUploadProgress();
    showYouTubeUpload();
}

void ShareMainView::youTubeUploadFinished(const platform::VideoUploadResult& result)
{
    // The ticket is cleared first, so a later stop does not cancel an upload that has already
    // finished.
    m_uploadTicket = platform::VideoServiceClient::kNoTicket;
    platform::Application::shared().setIdleTimerDisabled(false);
    if (!result.ok) {
        youTubeUploadFailed(result);
        return;
    }
    m_uploadedEntryXml = result.entryXml;
    m_youtubeVideoUrl = result.firstLink;
    // The addresses from the previous upload are cleared, so they cannot be carried into this
    // one's session data.
    m_youtubeVideoThumbUrl.clear();
    m_youtubeVideoSwfUrl.clear();
    // The entry's own page holds the thumbnail and the player. It is fetched without holding up
    // the screen; whatever the fetch gives, the registration and the result follow.
    // An address the service gave is only ever fetched from the network: never a file of the
    // user's. An inline (data:) page carries its own text.
    const QUrl selfLink(result.selfLink);
    const QString scheme = selfLink.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("data")) {
        platform::logWarning(QStringLiteral("the uploaded entry's address is no web address: %1").arg(result.selfLink));
        // Empty text yields no media addresses, but the registration and the result still follow.
        youTubeEntryFetched({});
        return;
    }
    // Created on the first fetch and owned by this view. Later uploads reuse it.
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
    }
    QNetworkRequest request{selfLink};
    platform::BoundedReply::prepare(request);
    QNetworkReply* reply = m_network->get(request);
    // The collected body is capped at kMaxEntryBytes.
    platform::BoundedReply::collect(reply, kMaxEntryBytes);
    // Marks this reply as the current fetch. A finished reply that is no longer current is only
    // deleted.
    m_selfLinkFetch = reply;
    auto transfer = std::make_shared<platform::ServiceTransfers::Token>();
    connect(reply, &QNetworkReply::finished, this, [this, reply, transfer] {
        reply->deleteLater();
        if (m_selfLinkFetch != reply) {
            return;
        }
        // Cleared before the timeout is cancelled and the entry is handled, so the timeout cannot
        // abort a reply that has already finished.
        m_selfLinkFetch = nullptr;
        platform::Scheduler::shared().cancel(this, QStringLiteral("selfLinkTimeout"));
        if (reply->error() != QNetworkReply::NoError) {
            platform::logWarning(QStringLiteral("the uploaded entry could not be fetched: %1").arg(reply->errorString()));
        }
        // On an error, including the timeout's abort, an empty entry is passed on.
        const QByteArray entry = reply->error() == QNetworkReply::NoError
                                     ? platform::BoundedReply::of(reply)->body()
                                     : QByteArray();
        youTubeEntryFetched(entry);
    });
    platform::Scheduler::shared().after(
        kSelfLinkTimeout, this,
        [this] {
            if (QNetworkReply* late = m_selfLinkFetch) {
                platform::logWarning(QStringLiteral("the uploaded entry did not come in time"));
                // The abort ends the fetch as a failure, which carries on without the addresses.
                late->abort();
            }
        },
        QStringLiteral("selfLinkTimeout"));
}

// m_selfLinkFetch is cleared before the abort. The finished handler then sees a reply that is not
// current and returns without calling youTubeEntryFetched.
void ShareMainView::stopSelfLinkFetch()
{
    platform::Scheduler::shared().cancel(this, QStringLiteral("selfLinkTimeout"));
    if (QNetworkReply* reply = m_selfLinkFetch) {
        m_selfLinkFetch = nullptr;
        reply->abort();
    }
}

void ShareMainView::youTubeEntryFetched(const QByteArray& entry)
{
    // The thumbnail is taken as found, even when it is empty. The player address is kept, with
    // autoplay appended, only when the entry had one.
    const auto media = platform::ServiceAnswers::mediaAddresses(QString::fromUtf8(entry));
    m_youtubeVideoThumbUrl = media.thumbnailUrl;
    if (!media.contentUrl.isEmpty()) {
        m_youtubeVideoSwfUrl = media.contentUrl + QStringLiteral("&autoplay=1");
    }

    // The shared session gets the title, the description and all three addresses, and is archived
    // before the registration is sent.
    SharingSessionData& s = session();
    s.ytTitle = m_ytTitle;
    s.ytDescription = m_ytDescription;
    s.youtubeVideoSwfUrl = m_youtubeVideoSwfUrl;
    s.youtubeVideoThumbUrl = m_youtubeVideoThumbUrl;
    s.youtubeVideoUrl = m_youtubeVideoUrl;
    s.archive();

    // Without a delegate, the registration is sent with an empty video type.
    YouTubeRegistration::send(m_youtubeVideoUrl, m_delegate ? m_delegate->getNewsVideoTypeStr() : QString(),
                              m_uploadedEntryXml);

    if (m_youTubeUploadProgress) {
        m_youTubeUploadProgress->progressView()->hide();
    }
    // Hides the progress panel, turns the idle timer back on and shows the result view. The rating
    // prompt comes after it when the user has not rated the app.
    closeUploadToYouTubeViews();
    if (!hasUserRatedApplication()) {
        showUserApplicationRateDialog();
    }
}

void ShareMainView::youTubeUploadFailed(const platform::VideoUploadResult& result)
{
    const QVariantMap& info = result.errorUserInfo;
    // The lowercase key is tried before the capitalised one. Without either code, the localized
    // description and then the failure reason are used, and the message can end up empty.
    QString code = info.value(QStringLiteral("error")).toString();
    if (code.isEmpty()) {
        code = info.value(QStringLiteral("Error")).toString();
    }
    QString message;
    if (!code.isEmpty()) {
        message = messageForCode(code);
    } else {
        message = info.value(QStringLiteral("NSLocalizedDescription")).toString();
        if (message.isEmpty()) {
            message = info.value(QStringLiteral("NSLocalizedFailureReason")).toString();
        }
    }
    // Only the unlinked-account code gets the extra "Link my account" button and its own alert
    // identifier. Every other failure uses identifier 0.
    if (code.compare(QLatin1String("nolinkedyoutubeaccount"), Qt::CaseInsensitive) == 0) {
        showAlert(kAlertYouTubeNotLinked, QStringLiteral("Error"), message, QStringLiteral("OK"),
                  {QStringLiteral("Link my account")});
    } else {
        showAlert(0, QStringLiteral("Error"), message, QStringLiteral("OK"));
    }
    // Afterwards the user is returned to the filled-in form so they can try again.
    closeUploadToYouTubeOnErrorView();
}

void ShareMainView::closeUploadToYouTubeViews()
{
    platform::Application::shared().setIdleTimerDisabled(false);
    hideUploadProgress();
    justShowYouTubeFinished();
}

void ShareMainView::justShowYouTubeFinished()
{
    if (!m_panel) {
        return;
    }
    if (!m_uploadYouTubeFinished) {
        m_uploadYouTubeFinished = new YouTubeUploadFinished(m_panel);
        m_uploadYouTubeFinished->loadViewWithDelegate(this);
    }
    sharepanel::show(m_uploadYouTubeFinished);
}

void ShareMainView::closeUploadYouTubeFinished()
{
    // The share is logged when the result view is closed, not when the upload finishes.
    logSharedEvent(QStringLiteral("youtube"));
    sharepanel::hide(m_uploadYouTubeFinished);
    closeModalDialog();
}

void ShareMainView::removeYouTubeUploadFinished()
{
    sharepanel::hide(m_uploadYouTubeFinished);
}
