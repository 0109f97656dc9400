/*
 * Carries one share through the social network client for its ShareMainView: the login or a reuse
 * of a valid session, the comment form for movies, the upload-limit check, the upload of the movie
 * or image behind a progress panel, then the result view, the fan offer or the rate prompt. The
 * client's reports reach this class through the screen and are routed by the "actionType" value
 * that every request puts in its params. The three panels are held in QPointer fields, and each
 * remove step clears its field before closing the panel. Login state lives in m_awaitingLogin and
 * in the archived single-sign-on flag; both are set before authorize and cleared when the login
 * succeeds, fails or is given up.
 */
#include "recording/sharing/facebookuploadsession.h"

#include "ksx/ksxappsgrid.h"
#include "ksx/ksxhttpproxyhelper.h"
#include "platform/foundation/scheduler.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/alertview.h"
#include "platform/ui/application.h"
#include "recording/sharemainview.h"
#include "recording/sharemainviewdelegate.h"
#include "recording/sharepanel.h"
#include "recording/sharing/commentwithfooter.h"
#include "recording/sharing/facebookbeforeuploadview.h"
#include "recording/sharing/facebookupload.h"
#include "recording/sharing/facebookuploadfinished.h"
#include "recording/sharing/ksxprogressbar.h"
#include "recording/sharing/shareclosebutton.h"
#include "recording/sharing/sharelabel.h"
#include "recording/sharingsessiondata.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QUrl>
#include <QUrlQuery>

namespace {

// Delays passed to the shared scheduler: the first comes before facebookUserDidLogin after a
// login, the second between a logout and the new login.
constexpr double kAfterLoginDelay = 0.2;
constexpr double kLoginAgainDelay = 0.2;
// A feed dialog whose loading keeps being cancelled stops being reopened after this many tries.
constexpr int kMaxDialogReloads = 3;

const QString kTitle = QStringLiteral("Vellumcast");
// Every request tags its params with this key, and requestProgress, requestLoaded and
// requestFailed read it back from call.params to tell which step a report belongs to.
const QString kActionType = QStringLiteral("actionType");
const QString kLimitsAction = QStringLiteral("facebook.video.getUploadLimits");
const QString kVideoAction = QStringLiteral("video.upload");
const QString kPhotoAction = QStringLiteral("photos.upload");
const QString kFanAction = QStringLiteral("pages.isFan");
const QString kPublishAction = QStringLiteral("publishMedia");
// Shown by both requestFailed and dialogFailed when the client reports an expired session.
const QString kSessionExpiredText = QStringLiteral("Your session has expired. Please login.");

const QStringList& permissions()
{
    // Built once on the first call and returned by reference; this is the list passed to
    // authorize.
    static const QStringList list{QStringLiteral("publish_stream"), QStringLiteral("manage_notifications"),
                                  QStringLiteral("user_photos"), QStringLiteral("user_videos")};
    return list;
}

const KsxAppsGrid* grid()
{
    return KsxAppsGrid::sharedAppsGrid();
}

QString promoText()
{
    const KsxAppsGrid* g = grid();
    // With no apps grid the promo text is empty, so the comment goes out with an empty footer.
    return g ? g->promoText() : QString();
}

// "Error <code>: <description>": the description is only ever an argument, never the format.
QString errorText(const platform::SocialError& error)
{
    // For code 190 and the description "Bad token" this gives "Error 190: Bad token". The
    // two-argument arg fills %1 and %2 in one pass, so a "%1" inside the description stays
    // literal.
    return QStringLiteral("Error %1: %2").arg(QString::number(error.code), error.localizedDescription);
}

} // namespace

FacebookUploadSession::FacebookUploadSession(ShareMainView& screen) : m_screen(screen) {}

FacebookUploadSession::~FacebookUploadSession() = default;

platform::SocialClient* FacebookUploadSession::client() const
{
    // May be null; every caller checks it before use.
    return m_screen.facebook();
}

// --- panels

void FacebookUploadSession::showFacebookUpload()
{
    // The background comes first so its cancel cross is already visible while the login runs.
    showFacebookBackground();
    facebookLogin();
}

void FacebookUploadSession::showFacebookBackground()
{
    // Any earlier panel is closed first, so a repeated call replaces the panel and never leaves
    // two.
    removeFacebookBackground();
    if (!m_screen.panel()) {
        return;
    }
    auto* progress = new FacebookUpload(m_screen.panel());
    // The QPointer capture makes a click that arrives after the session is gone do nothing.
    progress->loadViewsWithDelegate([self = QPointer<FacebookUploadSession>(this)] {
        if (self) {
            self->cancelFacebookUpload();
        }
    });
    // The bar starts at zero and hidden; showFacebookProgress reveals it once there is progress to
    // show.
    progress->progressViewFacebookUpload()->setProgress(0);
    progress->progressViewFacebookUpload()->hide();
    // The login can wait on the browser for minutes: the cross is the way out from the start.
    m_facebookBackground = progress;
    sharepanel::show(progress);
}

void FacebookUploadSession::removeFacebookBackground()
{
    // The field is cleared before the close, so any call that comes back here while the panel
    // closes finds nothing to close.
    if (FacebookUpload* progress = m_facebookBackground) {
        m_facebookBackground = nullptr;
        sharepanel::close(progress);
    }
}

void FacebookUploadSession::showFacebookProgress(const QString& label, double progress)
{
    // Makes the panel on demand when no login path has already shown one.
    if (!m_facebookBackground) {
        showFacebookBackground();
    }
    if (FacebookUpload* view = m_facebookBackground) {
        view->facebookProgressLabel()->setText(label);
        view->progressViewFacebookUpload()->setProgress(progress);
        view->progressViewFacebookUpload()->show();
        view->facebookCancelUploadButton()->show();
        // Raised so the cancel button stays above the progress views.
        view->facebookCancelUploadButton()->raise();
    }
}

void FacebookUploadSession::removeFacebookForm()
{
    if (FacebookBeforeUploadView* form = m_facebookBeforeUploadView) {
        m_facebookBeforeUploadView = nullptr;
        sharepanel::close(form);
    }
}

// --- login

void FacebookUploadSession::facebookLogin()
{
    SharingSessionData& s = m_screen.session();
    if (m_screen.shareType() == ShareMainView::ShareTypeYouTubeVideo) {
        // A share resumed after the login posts the link.
        s.shareType = ShareMainView::ShareTypeYouTubeLinkToFacebook;
        s.archive();
    }
    // A session that is still valid skips the browser and goes straight on to the post-login
    // steps.
    if (client() && client()->isSessionValid()) {
        facebookDidLogin();
        return;
    }
    // Set and archived before authorize is called; endLoginWait clears it when the login fails or
    // is given up, and facebookUserDidLogin clears the sign-on data after a success.
    s.isSingleSignOnActive = true;
    s.archive();
    m_awaitingLogin = true;
    // With no client no login can come back, so the attempt is reported as failed with an empty
    // error; m_awaitingLogin was set just above, so the failure alert is still shown.
    if (!client()) {
        socialDidNotLogin({});
        return;
    }
    client()->authorize(permissions());
}

void FacebookUploadSession::socialDidLogin()
{
    facebookDidLogin();
}

void FacebookUploadSession::endLoginWait()
{
    // Cleared first so that later reports about this login are ignored by socialDidNotLogin.
    m_awaitingLogin = false;
    // No login is on its way back any more: a later start is no return from one.
    SharingSessionData& s = m_screen.session();
    if (s.isSingleSignOnActive) {
        s.isSingleSignOnActive = false;
        s.archive();
    }
    // Both panels of the login wait go, whichever of them is showing.
    m_screen.hideSavingToPhotos();
    removeFacebookBackground();
}

void FacebookUploadSession::socialDidNotLogin(const platform::SocialError& why)
{
    // A report for a login this share no longer waits for (one given up on) changes nothing.
    if (!m_awaitingLogin) {
        return;
    }
    endLoginWait();
    QString message = QStringLiteral("The login to Facebook did not complete.");
    // The client's reason is appended only when it has one, for example "The login to Facebook did
    // not complete. Network down".
    if (!why.localizedDescription.isEmpty()) {
        message += QLatin1Char(' ') + why.localizedDescription;
    }
    // The show is what the person fears for: say that it is still there.
    if (m_screen.isYouTubeShare()) {
        message += QStringLiteral("\nThe link was not posted; your video is still on YouTube.");
    } else {
        message += QStringLiteral("\nYour %1 is kept: you can save it, mail it or try again.")
                       .arg(m_screen.getShareObjectTypeString());
    }
    // The screen handles the answer to this alert by its id.
    m_screen.showAlert(ShareMainView::kAlertFacebookLoginFailed, QStringLiteral("Not logged in"), message,
                       QStringLiteral("OK"));
}

void FacebookUploadSession::leaveFailedLogin()
{
    // A link share goes back to the video service's result view; other shares close to the share
    // menu.
    if (m_screen.isYouTubeShare()) {
        m_screen.justShowYouTubeFinished();
    } else {
        m_screen.closeShareMainViewWithActionSheetBackOn();
    }
}

void FacebookUploadSession::facebookDidLogin()
{
    // Cleared first, so a failure report that arrives late for this login is ignored.
    m_awaitingLogin = false;
    removeFacebookBackground();
    m_screen.hideSavingToPhotos();
    // The next step runs after the delay, with the screen as the context object of the call.
    platform::Scheduler::shared().after(
        kAfterLoginDelay, &m_screen, [this] { facebookUserDidLogin(); },
        QStringLiteral("facebookUserDidLogin"));
}

void FacebookUploadSession::facebookUserDidLogin()
{
    SharingSessionData& s = m_screen.session();
    // With the login done, the sign-on data is cleared and archived so a later start is not taken
    // as a return from this login.
    s.clearSingleSignOnData();
    s.archive();
    // Video-service shares post the link through the screen, which may replace that step; media
    // shares go on to the form or the upload.
    if (m_screen.isYouTubeShare()) {
        m_screen.facebookStreamPublish();
    } else {
        proceedToUploadMedia();
    }
}

void FacebookUploadSession::facebookLogoutAndLoginAgain()
{
    if (!client()) {
        return;
    }
    // The screen hears the next login itself, and hands the receiver back when it closes.
    if (!m_tookLoginReceiver) {
        m_loginReceiverBefore = client()->sessionDelegate();
        m_tookLoginReceiver = true;
    }
    client()->logout(&m_screen);
    // The new login starts only after the delay, not straight after the logout.
    platform::Scheduler::shared().after(
        kLoginAgainDelay, &m_screen, [this] { facebookLogin(); }, QStringLiteral("facebookLogin"));
}

void FacebookUploadSession::handBackLoginReceiver()
{
    if (!client()) {
        return;
    }
    // Restored only while the screen still holds the receiver; if something else took it since,
    // that one stays. The flag is reset in both cases.
    if (m_tookLoginReceiver && client()->sessionDelegate() == &m_screen) {
        client()->setSessionDelegate(m_loginReceiverBefore);
    }
    m_tookLoginReceiver = false;
    client()->forget(&m_screen);
}

void FacebookUploadSession::forgetExpiredSession()
{
    // A token the service no longer takes would otherwise pass for a valid session forever,
    // and every later share would fail the same way without asking the user to log in.
    if (client()) {
        // The token and its date are cleared in the client and removed from the stored defaults;
        // the result of synchronize is not checked.
        client()->setAccessToken({});
        client()->setExpirationDate(std::nullopt);
    }
    auto& defaults = platform::UserDefaults::standard();
    defaults.removeObject(QStringLiteral("facebook-accessToken"));
    defaults.removeObject(QStringLiteral("facebook-expirationDate"));
    (void)defaults.synchronize();
}

// --- the comment form

void FacebookUploadSession::proceedToUploadMedia()
{
    // Image shares skip the comment form and upload at once; movies get the form first.
    if (m_screen.isShareImageMode()) {
        uploadVideoToFacebook();
    } else {
        facebookShowUploadView();
    }
}

void FacebookUploadSession::facebookShowUploadView()
{
    if (m_screen.delegate()) {
        // Animations are paused for as long as the form is up.
        m_screen.delegate()->pauseAnimations();
    }
    removeFacebookBackground();
    // Both the progress panel and any older form go, so only the new form shows.
    removeFacebookForm();
    if (!m_screen.panel()) {
        return;
    }
    auto* form = new FacebookBeforeUploadView(m_screen.panel());
    form->loadViewsWithDelegate(&m_screen);
    // In image mode the form is refilled with the comment kept from before.
    if (m_screen.isShareImageMode()) {
        form->descriptionView()->setPlainText(m_fbDescription);
    }
    m_facebookBeforeUploadView = form;
    sharepanel::show(form);
}

void FacebookUploadSession::closeFacebookUploadView()
{
    removeFacebookForm();
    m_screen.closeModalDialog();
}

void FacebookUploadSession::uploadVideoToFacebook()
{
    // The idle timer is disabled for the length of the upload.
    platform::Application::shared().setIdleTimerDisabled(true);
    if (!m_screen.isShareImageMode()) {
        if (m_facebookBeforeUploadView) {
            // The comment is read before the form is removed, because the text lives in the form's
            // view.
            m_fbDescription = m_facebookBeforeUploadView->descriptionView()->toPlainText();
        }
        removeFacebookForm();
    }
    showFacebookBackground();
    // Images skip the limit check; movies have it first.
    if (m_screen.isShareImageMode()) {
        uploadFacebookVideo();
    } else {
        facebookCheckUserVideoLimit();
    }
}

// --- upload

void FacebookUploadSession::facebookCheckUserVideoLimit()
{
    // Only a client whose session is no longer valid sends the flow back to the login.
    if (client() && !client()->isSessionValid()) {
        // The session was dropped (an expired token): log in first, then the form again.
        m_screen.showFacebookUpload();
        return;
    }
    // The limit request fills the first tenth of the bar through requestProgress.
    showFacebookProgress(QStringLiteral("Checking user upload limit..."), 0);
    if (client()) {
        // The answer comes back in requestLoaded under kLimitsAction and goes on to
        // facebookUploadLimitLoaded.
        client()->requestWithMethodName(kLimitsAction, {{kActionType, kLimitsAction}}, QStringLiteral("POST"),
                                        &m_screen);
    }
}

void FacebookUploadSession::facebookUploadLimitLoaded(const QVariant& answer)
{
    // Without a readable limit there is nothing to hold the movie against: it goes.
    const QVariant size = answer.toMap().value(QStringLiteral("size"));
    // A string "size" is parsed and other convertible types are converted; anything that fails
    // leaves known false. Example: a size of "1073741824" against a 2,000,000,000-byte file shows
    // the alert and closes the share, while "abc" uploads anyway.
    bool known = false;
    const qint64 limit =
        size.typeId() == QMetaType::QString || size.canConvert<qint64>() ? size.toLongLong(&known) : 0;
    // A missing file counts as size zero here and passes the check.
    const qint64 length = QFileInfo(m_screen.videoPath()).size();
    if (known && limit < length) {
        (new platform::AlertView(
             QStringLiteral("Info"),
             QStringLiteral("Cannot upload to Facebook. Video size exceeds your Facebook upload "
                            "limit. To increase video upload limits, you can verify your account "
                            "with Facebook."),
             QStringLiteral("OK")))
            ->show();
        removeFacebookBackground();
        m_screen.closeShareMainViewWithActionSheetBackOn();
        return;
    }
    uploadFacebookVideo();
}

platform::Result<QVariantMap> FacebookUploadSession::facebookUploadParams() const
{
    // The title is always sent, even when there is no comment.
    QVariantMap params{{QStringLiteral("title"), kTitle}};
    const bool image = m_screen.isShareImageMode();
    // The comment on its own lines, the footer on the next.
    const QString text =
        image ? m_fbDescription : commentWithFooter(m_fbDescription, promoText(), QLatin1Char('\n'));
    // An empty text leaves the key out altogether.
    if (!text.isEmpty()) {
        params.insert(image ? QStringLiteral("caption") : QStringLiteral("description"), text);
    }
    QFile file(image ? m_screen.imagePath() : m_screen.videoPath());
    const QString unreadable = QStringLiteral("The %1 could not be read.")
                                   .arg(image ? QStringLiteral("picture") : QStringLiteral("movie"));
    // A file that cannot be opened gives the same failure message as one that reads with an error
    // or reads empty.
    if (!file.open(QIODevice::ReadOnly)) {
        return platform::failure(unreadable);
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || bytes.isEmpty()) {
        return platform::failure(unreadable);
    }
    if (image) {
        params.insert(kActionType, kPhotoAction);
        // The image bytes go under "source".
        params.insert(QStringLiteral("source"), bytes);
    } else {
        // The name and type follow the movie's own format.
        const bool avi =
            QFileInfo(m_screen.videoPath()).suffix().compare(QLatin1String("avi"), Qt::CaseInsensitive) == 0;
        params.insert(kActionType, kVideoAction);
        params.insert(avi ? QStringLiteral("video.avi") : QStringLiteral("video.mp4"), bytes);
        params.insert(QStringLiteral("contentType"),
                      avi ? QStringLiteral("video/x-msvideo") : QStringLiteral("video/mp4"));
    }
    return params;
}

void FacebookUploadSession::uploadFacebookVideo()
{
    const bool image = m_screen.isShareImageMode();
    // A movie starts at 0.1 because the limit check already filled the first tenth.
    showFacebookProgress(image ? QStringLiteral("Uploading image...") : QStringLiteral("Uploading video..."),
                         image ? 0 : 0.1);
    const platform::Result<QVariantMap> params = facebookUploadParams();
    // An unreadable file goes through requestFailed with a made-up call that carries the same
    // actionType and code -1, so the person gets the same Cancel and Retry alert as a failed
    // request.
    if (!params) {
        requestFailed(platform::SocialCall{platform::SocialCall::Kind::Graph,
                                           QString(),
                                           {{kActionType, image ? kPhotoAction : kVideoAction}}},
                      platform::SocialError{-1, QStringLiteral("file"), params.errorMessage()});
        return;
    }
    if (client()) {
        // The client posts to me/photos or me/videos, and the answer is routed back here by its
        // actionType.
        client()->requestWithGraphPath(image ? QStringLiteral("me/photos") : QStringLiteral("me/videos"),
                                       *params, QStringLiteral("POST"), &m_screen);
    }
}

void FacebookUploadSession::updateFacebookUploadProgress(double progress)
{
    FacebookUpload* view = m_facebookBackground;
    // A missing or hidden panel ignores updates.
    if (view && !view->isHidden()) {
        view->progressViewFacebookUpload()->setProgress(progress);
    }
}

void FacebookUploadSession::cancelFacebookUpload()
{
    // While the login is still pending only the login is cancelled; otherwise the running request
    // is.
    if (client() && client()->isLoginPending()) {
        // Given up: back to where the network was chosen, as after a refused login, without
        // telling the person what they just did.
        client()->cancelLogin();
        endLoginWait();
        leaveFailedLogin();
        return;
    }
    if (client()) {
        client()->cancelRunningRequest();
    }
    removeFacebookBackground();
    // An image share closes altogether; a movie share drops the comment and starts over from the
    // login and a blank form.
    if (m_screen.isShareImageMode()) {
        m_screen.closeShareMainViewWithActionSheetBackOn();
    } else {
        m_fbDescription.clear();
        m_screen.showFacebookUpload();
    }
}

// --- the client's reports

void FacebookUploadSession::requestProgress(const platform::SocialCall& call, qint64 written, qint64 expected)
{
    // A total of zero or less is unknown, and the report is skipped, which also avoids dividing by
    // zero.
    if (expected <= 0) {
        return;
    }
    // Example: 30 of 60 bytes gives f = 0.5, which is 0.5 for an image, 0.05 for the limit request
    // and 0.1 + 0.45 = 0.55 for the video; the clamp keeps f between 0 and 1 when more is written
    // than expected.
    const double f = std::clamp(double(written) / double(expected), 0.0, 1.0);
    const QString action = call.params.value(kActionType).toString();
    if (m_screen.isShareImageMode()) {
        updateFacebookUploadProgress(f);
    } else if (action == kLimitsAction) {
        updateFacebookUploadProgress(0.1 * f);
    } else if (action == kVideoAction) {
        updateFacebookUploadProgress(0.1 + 0.9 * f);
    }
}

void FacebookUploadSession::requestLoaded(const platform::SocialCall& call, const QVariant& result)
{
    const QString action = call.params.value(kActionType).toString();
    if (action == kVideoAction) {
        // A reply without an id leaves the screen's video URL unchanged; either way the screen's
        // hideFacebookBackground runs next.
        const QString id = result.toMap().value(QStringLiteral("id")).toString();
        if (!id.isEmpty()) {
            QUrl page;
            page.setScheme(QStringLiteral("https"));
            page.setHost(ShareMainView::kFacebookWebHost);
            page.setPath(QStringLiteral("/video/video.php"));
            QUrlQuery query;
            query.addQueryItem(QStringLiteral("v"), QString::fromUtf8(QUrl::toPercentEncoding(id)));
            page.setQuery(query);
            m_screen.setFacebookVideoUrl(page.toString(QUrl::FullyEncoded));
        }
        m_screen.hideFacebookBackground();
    } else if (action == kPhotoAction) {
        m_screen.hideFacebookBackground();
    } else if (action == kFanAction) {
        // The answer may be a bool or a string: false or "0" means not a fan, and true, "1" or any
        // other string means a fan.
        const bool notFan =
            result.typeId() == QMetaType::Bool ? !result.toBool() : result.toString() == QLatin1String("0");
        becomeFBPageFan(notFan);
    } else if (action == kLimitsAction) {
        facebookUploadLimitLoaded(result);
    }
}

void FacebookUploadSession::requestFailed(const platform::SocialCall& call,
                                          const platform::SocialError& error)
{
    const QString action = call.params.value(kActionType).toString();
    if (action == kFanAction) {
        // A failed fan check counts as "not a fan", so the offer is still made.
        becomeFBPageFan(true);
        return;
    }
    QString message;
    // The session counts as expired only when both the code and the domain match.
    if (error.code == platform::SocialClient::kSessionExpired &&
        error.domain == platform::SocialClient::kErrorDomain) {
        message = kSessionExpiredText;
        forgetExpiredSession();
    } else if (error.domain == platform::SocialClient::kCancelledErrorDomain) {
        message = QStringLiteral("Upload cancelled");
    } else {
        message = errorText(error);
    }
    // The limit request gets its own alert id and every other failure, the unreadable file
    // included, gets the upload one, so the screen's handling of the answer can tell them apart.
    m_screen.showAlert(action == kLimitsAction ? ShareMainView::kAlertFacebookLimitFailed
                                               : ShareMainView::kAlertFacebookUploadFailed,
                       QStringLiteral("Error"), message, QStringLiteral("Cancel"), {QStringLiteral("Retry")});
}

void FacebookUploadSession::dialogCompleted()
{
    // The reload count is reset on every outcome except a cancelled load that is being retried.
    m_dialogReloads = 0;
    if (m_screen.isShareImageMode()) {
        m_screen.closeShareMainViewWithActionSheetBackOn();
    } else if (isFacebookApplicationInstalled()) {
        facebookIsUserFan();
    } else {
        removeFacebookBackground();
        m_screen.justShowYouTubeFinished();
    }
}

void FacebookUploadSession::dialogNotCompleted()
{
    m_dialogReloads = 0;
    removeFacebookBackground();
    // A video share returns to the video service's view; any other share closes.
    if (m_screen.shareType() == ShareMainView::ShareTypeYouTubeVideo) {
        m_screen.closeModalDialog();
    } else {
        m_screen.closeShareMainViewWithActionSheetBackOn();
    }
}

void FacebookUploadSession::dialogFailed(const platform::SocialError& error)
{
    // No connection gives a Retry alert and no reload.
    if (error.code == platform::SocialClient::kNotConnected) {
        m_dialogReloads = 0;
        m_screen.showAlert(ShareMainView::kAlertFacebookDialogOffline, QStringLiteral("Error"),
                           errorText(error), QStringLiteral("Cancel"), {QStringLiteral("Retry")});
        return;
    }
    // Only cancelled loads are retried: the first three each start the login again, and the fourth
    // makes the count 4, which is over kMaxDialogReloads, so it falls through to the alert.
    if (error.code == platform::SocialClient::kDialogLoadCancelled &&
        ++m_dialogReloads <= kMaxDialogReloads) {
        facebookLogin();
        return;
    }
    m_dialogReloads = 0;
    removeFacebookBackground();
    const bool expired = error.code == platform::SocialClient::kSessionExpired;
    if (expired) {
        // The dead token is dropped first, so the login just below cannot take it for a valid
        // session.
        forgetExpiredSession();
    }
    facebookLogin();
    (new platform::AlertView(QStringLiteral("Error"), expired ? kSessionExpiredText : errorText(error),
                             QStringLiteral("OK")))
        ->show();
}

// --- after the upload

void FacebookUploadSession::hideFacebookBackground()
{
    removeFacebookBackground();
    // What follows the upload depends on the share type.
    switch (m_screen.shareType()) {
    case ShareMainView::ShareTypeFacebookImage:
        showFacebookUploadImageSuccess();
        break;
    case ShareMainView::ShareTypeYouTubeVideo:
        m_screen.justShowYouTubeFinished();
        break;
    case ShareMainView::ShareTypeYouTubeLinkToFacebook:
        showFacebookDidFinishUpload();
        break;
    default:
        // All other share types either ask about the page, when there is one to like, or show the
        // result view and then the rate prompt if the app is not rated yet.
        if (isFacebookApplicationInstalled()) {
            facebookIsUserFan();
        } else {
            showFacebookDidFinishUpload();
            if (!m_screen.hasUserRatedApplication()) {
                m_screen.showUserApplicationRateDialog();
            }
        }
        break;
    }
}

bool FacebookUploadSession::isFacebookApplicationInstalled()
{
    const KsxAppsGrid* g = grid();
    const QString link = g ? g->fbLikeLink() : QString();
    // Only a link that starts with "http" counts; "0", an empty link (no grid) or any other scheme
    // gives false.
    if (link.startsWith(QLatin1String("http"))) {
        return true;
    }
    // "0" says there is no page to like; any other link needs the network's own application,
    // which a desktop does not have.
    return false;
}

void FacebookUploadSession::facebookIsUserFan()
{
    if (client()) {
        // The page id goes with the actionType tag, and the answer comes back through
        // requestLoaded to becomeFBPageFan.
        client()->requestWithMethodName(
            kFanAction,
            {{QStringLiteral("page_id"), ShareMainView::kFacebookPageId}, {kActionType, kFanAction}},
            QStringLiteral("POST"), &m_screen);
    }
}

void FacebookUploadSession::becomeFBPageFan(bool notFan)
{
    // Movie shares get their result view first; image shares have already had their message.
    if (!m_screen.isShareImageMode()) {
        showDidFinishedUpload();
    }
    // Not a fan gives the offer; a fan who has not rated gets the rate prompt; a rated image share
    // closes, while a rated movie share stays on its result view.
    if (notFan) {
        m_screen.showAlert(ShareMainView::kAlertBecomeFan, kTitle,
                           QStringLiteral("Become a fan on Facebook?"), QStringLiteral("NO"),
                           {QStringLiteral("YES")});
    } else if (!m_screen.hasUserRatedApplication()) {
        m_screen.showUserApplicationRateDialog();
    } else if (m_screen.isShareImageMode()) {
        m_screen.closeShareMainViewWithActionSheetBackOn();
    }
}

void FacebookUploadSession::showDidFinishedUpload()
{
    // Only a Facebook video share gets the result panel here; other types go through the screen's
    // hideFacebookBackground.
    if (m_screen.shareType() == ShareMainView::ShareTypeFacebookVideo) {
        showFacebookDidFinishUpload();
    } else {
        m_screen.hideFacebookBackground();
    }
}

QString FacebookUploadSession::facebookLikePageUrl()
{
    const KsxAppsGrid* g = grid();
    const QString link = g ? g->fbLikeLink() : QString();
    if (link.isEmpty() || link == QLatin1String("0")) {
        return QStringLiteral("fb://profile/%1/info").arg(ShareMainView::kFacebookPageId);
    }
    // The grid's link is server text: its placeholder is replaced, never read as a format.
    QString url = link;
    // "%@" is tried before "%d", and only the first placeholder found is replaced, once; for
    // example ".../%@/like" gets the page id in place of "%@".
    for (const QLatin1String placeholder : {QLatin1String("%@"), QLatin1String("%d")}) {
        if (const qsizetype at = url.indexOf(placeholder); at >= 0) {
            url.replace(at, placeholder.size(), ShareMainView::kFacebookPageId);
            break;
        }
    }
    return url;
}

void FacebookUploadSession::openFacebookLikePage()
{
    (void)KsxHttpProxyHelper::openUrl(facebookLikePageUrl());
}

void FacebookUploadSession::showFacebookDidFinishUpload()
{
    // The shared event is logged each time the view is shown.
    m_screen.logSharedEvent(QStringLiteral("facebook"));
    if (FacebookUploadFinished* old = m_facebookUploadFinished) {
        // The older view is deleted later by the event loop, and the QPointer clears itself when
        // that happens.
        old->deleteLater();
    }
    if (!m_screen.panel()) {
        return;
    }
    auto* finished = new FacebookUploadFinished(m_screen.panel());
    QPointer<FacebookUploadSession> self(this);
    QPointer<ShareMainView> screen(&m_screen);
    // The close action goes through a QPointer to the session and the mail action through one to
    // the screen, so a click after either is gone does nothing. The share row is shown only when
    // requestLoaded stored a video URL.
    finished->loadViewsWithDelegate(
        [self] {
            if (self) {
                self->closeFacebookUploadFinish();
            }
        },
        [screen] {
            if (screen) {
                screen->showSendMail();
            }
        },
        !m_screen.facebookVideoUrl().isEmpty());
    m_facebookUploadFinished = finished;
    sharepanel::show(finished);
}

void FacebookUploadSession::closeFacebookUploadFinish()
{
    if (FacebookUploadFinished* finished = m_facebookUploadFinished) {
        m_facebookUploadFinished = nullptr;
        sharepanel::close(finished);
    }
    // The modal closes even when no result view was open.
    m_screen.closeModalDialog();
}

void FacebookUploadSession::showFacebookUploadImageSuccess()
{
    m_screen.logSharedEvent(QStringLiteral("facebook"));
    // The screen's facebookUploadImageSuccess is passed as the step that follows the message.
    m_screen.showShareMessage(QStringLiteral("Your postcard was uploaded to Facebook."),
                              &ShareMainView::facebookUploadImageSuccess);
}

void FacebookUploadSession::facebookUploadImageSuccess()
{
    // With a page to like the fan check runs; otherwise the share closes if the app is rated, or
    // shows the rate prompt first.
    if (isFacebookApplicationInstalled()) {
        facebookIsUserFan();
    } else if (m_screen.hasUserRatedApplication()) {
        m_screen.closeShareMainViewWithActionSheetBackOn();
    } else {
        m_screen.showUserApplicationRateDialog();
    }
}

// --- the feed post

void FacebookUploadSession::shareToFacebook()
{
    // The video service's result view goes before the login panel is shown.
    m_screen.removeYouTubeUploadFinished();
    // facebookLogin turns a video share into a link share, so the login leads on to the feed post.
    showFacebookBackground();
    facebookLogin();
}

QVariantMap FacebookUploadSession::facebookStreamParams() const
{
    // A single action link, titled and pointing at the maker's site.
    const QJsonArray actionLinks{QJsonObject{{QStringLiteral("text"), kTitle},
                                             {QStringLiteral("href"), ShareMainView::kMakerSiteUrl}}};
    QJsonObject attachment{{QStringLiteral("name"), m_screen.ytTitle()},
                           {QStringLiteral("caption"), m_screen.youtubeVideoUrl()},
                           {QStringLiteral("description"),
                            commentWithFooter(m_screen.ytDescription(), promoText(), QLatin1Char('\n'))},
                           {QStringLiteral("href"), m_screen.youtubeVideoUrl()}};
    // The media entry is added only when there is a thumbnail or a player URL, and each of its
    // keys only when its URL is not empty.
    if (!m_screen.youtubeVideoThumbUrl().isEmpty() || !m_screen.youtubeVideoSwfUrl().isEmpty()) {
        QJsonObject media{{QStringLiteral("type"), QStringLiteral("flash")}};
        if (!m_screen.youtubeVideoThumbUrl().isEmpty()) {
            media.insert(QStringLiteral("imgsrc"), m_screen.youtubeVideoThumbUrl());
        }
        if (!m_screen.youtubeVideoSwfUrl().isEmpty()) {
            media.insert(QStringLiteral("swfsrc"), m_screen.youtubeVideoSwfUrl());
        }
        attachment.insert(QStringLiteral("media"), QJsonArray{media});
    }
    // Both objects are sent as compact JSON strings, with the publish tag alongside them.
    return {{QStringLiteral("action_links"),
             QString::fromUtf8(QJsonDocument(actionLinks).toJson(QJsonDocument::Compact))},
            {QStringLiteral("attachment"),
             QString::fromUtf8(QJsonDocument(attachment).toJson(QJsonDocument::Compact))},
            {kActionType, kPublishAction}};
}

void FacebookUploadSession::facebookStreamPublish()
{
    if (client()) {
        // The outcome comes back through dialogCompleted, dialogNotCompleted or dialogFailed.
        client()->dialog(QStringLiteral("stream.publish"), facebookStreamParams(), &m_screen);
    }
}
