// The share screen's social-network target: the movie (or postcard) uploaded to the user's
// videos (photos), the link of a video just uploaded to the video service posted to the feed,
// and the offer to become a fan of the maker's page.
#include "recording/sharemainview.h"

#include "ksx/ksxappsgrid.h"
#include "ksx/ksxhttpproxyhelper.h"
#include "platform/foundation/scheduler.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/alertview.h"
#include "platform/ui/application.h"
#include "recording/sharemainviewdelegate.h"
#include "recording/sharepanel.h"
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

// Seconds the scheduler waits after a login before facebookUserDidLogin runs; both panels are
// taken down first, so the upload or feed post starts on a cleared screen.
constexpr double kAfterLoginDelay = 0.2;
// Seconds between the logout and the fresh login in facebookLogoutAndLoginAgain.
constexpr double kLoginAgainDelay = 0.2;
// A feed dialog whose loading keeps being cancelled stops being reopened after this many tries.
constexpr int kMaxDialogReloads = 3;

const QString kTitle = QStringLiteral("Vellumcast");
// Every request carries its action under this key, so requestProgress, requestLoaded and
// requestFailed can tell which request a report belongs to; a report without it matches no branch.
const QString kActionType = QStringLiteral("actionType");
const QString kLimitsAction = QStringLiteral("facebook.video.getUploadLimits");
const QString kVideoAction = QStringLiteral("video.upload");
const QString kPhotoAction = QStringLiteral("photos.upload");
const QString kFanAction = QStringLiteral("pages.isFan");
const QString kPublishAction = QStringLiteral("publishMedia");
const QString kSessionExpiredText = QStringLiteral("Your session has expired. Please login.");

// The permissions asked for on each authorize call, built once on first use.
const QStringList& permissions()
{
    static const QStringList list{QStringLiteral("publish_stream"), QStringLiteral("manage_notifications"),
                                  QStringLiteral("user_photos"), QStringLiteral("user_videos")};
    return list;
}

// May be null; every caller here checks before reading from it.
const KsxAppsGrid* grid()
{
    return KsxAppsGrid::sharedAppsGrid();
}

// Appended to movie descriptions and to the feed post's description; empty when there is no grid.
QString promoText()
{
    const KsxAppsGrid* g = grid();
    return g ? g->promoText() : QString();
}

// "Error <code>: <description>": the description is only ever an argument, never the format.
QString errorText(const platform::SocialError& error)
{
    // For example, code 5 with the description "Bad request" gives "Error 5: Bad request".
    return QStringLiteral("Error %1: %2").arg(QString::number(error.code), error.localizedDescription);
}

} // namespace

// Also sent as page_id in the fan check and put into the like-page link.
const QString ShareMainView::kFacebookPageId = QStringLiteral("190000000000100");
const QString ShareMainView::kMakerSiteUrl = QStringLiteral("http://www.example.com/vellumcast");
const QString ShareMainView::kFacebookWebHost = QStringLiteral("www.facebook.com");

// --- views

void ShareMainView::showFacebookUpload()
{
    // The panel goes up before the login so its cancel cross is there while the login runs.
    showFacebookBackground();
    facebookLogin();
}

void ShareMainView::showFacebookBackground()
{
    // Any earlier panel closes first, so only one progress panel is tracked at a time; without
    // m_panel nothing is shown and m_facebookBackground stays null.
    removeFacebookBackground();
    if (!m_panel) {
        return;
    }
    auto* progress = new FacebookUpload(m_panel);
    // The cancel callback holds a QPointer, so a press after the screen is gone does nothing.
    progress->loadViewsWithDelegate([self = QPointer<ShareMainView>(this)] {
        if (self) {
            self->cancelFacebookUpload();
        }
    });
    // The bar starts at 0 and hidden; showFacebookProgress reveals it together with a label.
    progress->progressViewFacebookUpload()->setProgress(0);
    progress->progressViewFacebookUpload()->hide();
    // The login can wait on the browser for minutes: the cross is the way out from the start.
    m_facebookBackground = progress;
    sharepanel::show(progress);
}

void ShareMainView::removeFacebookBackground()
{
    // The member is cleared before the panel closes, so the screen no longer refers to it and a
    // second call does nothing.
    if (FacebookUpload* progress = m_facebookBackground) {
        m_facebookBackground = nullptr;
        sharepanel::close(progress);
    }
}

// Creates the panel on demand, then sets the label and fraction, shows the bar and raises the
// cancel button above it; with no m_panel nothing happens.
void ShareMainView::showFacebookProgress(const QString& label, double progress)
{
    if (!m_facebookBackground) {
        showFacebookBackground();
    }
    if (FacebookUpload* view = m_facebookBackground) {
        view->facebookProgressLabel()->setText(label);
        view->progressViewFacebookUpload()->setProgress(progress);
        view->progressViewFacebookUpload()->show();
        view->facebookCancelUploadButton()->show();
        view->facebookCancelUploadButton()->raise();
    }
}

// Same pattern as removeFacebookBackground, for the comment form.
void ShareMainView::removeFacebookForm()
{
    if (FacebookBeforeUploadView* form = m_facebookBeforeUploadView) {
        m_facebookBeforeUploadView = nullptr;
        sharepanel::close(form);
    }
}

// --- login

void ShareMainView::facebookLogin()
{
    // A video-service share is rewritten as a link post in the archived session, so a screen
    // resumed after an outside login posts the link rather than uploading again.
    SharingSessionData& s = session();
    if (m_shareType == ShareTypeYouTubeVideo) {
        // A share resumed after the login posts the link.
        s.shareType = ShareTypeYouTubeLinkToFacebook;
        s.archive();
    }
    // A still-valid session skips the authorize step and goes straight to the after-login path.
    if (m_facebook && m_facebook->isSessionValid()) {
        facebookDidLogin();
        return;
    }
    // The flag is archived before authorize because the login may leave the program; a screen
    // opened with the resume type reads it back.
    s.isSingleSignOnActive = true;
    s.archive();
    if (!m_facebook) {
        // No client is treated as a refused login: back to the share menu.
        socialDidNotLogin(false);
        return;
    }
    m_facebook->authorize(permissions());
}

void ShareMainView::socialDidLogin()
{
    facebookDidLogin();
}

// The argument is ignored: every failed login takes down both panels and returns to the share menu
// with the movie kept.
void ShareMainView::socialDidNotLogin(bool)
{
    hideSavingToPhotos();
    removeFacebookBackground();
    closeShareMainViewWithActionSheetBackOn();
}

void ShareMainView::facebookDidLogin()
{
    removeFacebookBackground();
    hideSavingToPhotos();
    platform::Scheduler::shared().after(kAfterLoginDelay, this, [this] { facebookUserDidLogin(); },
                                        QStringLiteral("facebookUserDidLogin"));
}

// Runs after kAfterLoginDelay. The single-sign-on data is cleared and archived so no later screen
// resumes a login that already finished; the video-service types then post the link, and every
// other type uploads media.
void ShareMainView::facebookUserDidLogin()
{
    SharingSessionData& s = session();
    s.clearSingleSignOnData();
    s.archive();
    if (m_shareType == ShareTypeYouTubeVideo || m_shareType == ShareTypeYouTubeLinkToFacebook) {
        facebookStreamPublish();
    } else {
        proceedToUploadMedia();
    }
}

void ShareMainView::facebookLogoutAndLoginAgain()
{
    if (!m_facebook) {
        return;
    }
    // The screen hears the next login itself, and hands the receiver back when it closes.
    if (!m_tookLoginReceiver) {
        // The previous receiver is captured only on the first call, so repeated re-logins still
        // hand back the original receiver rather than this screen.
        m_loginReceiverBefore = m_facebook->sessionDelegate();
        m_tookLoginReceiver = true;
    }
    // The screen is the logout's receiver; the login itself follows after kLoginAgainDelay.
    m_facebook->logout(this);
    platform::Scheduler::shared().after(kLoginAgainDelay, this, [this] { facebookLogin(); },
                                        QStringLiteral("facebookLogin"));
}

void ShareMainView::handBackLoginReceiver()
{
    if (!m_facebook) {
        return;
    }
    // The old receiver is restored only if the client still points at this screen; a receiver set
    // since then is left alone. The flag is reset either way.
    if (m_tookLoginReceiver && m_facebook->sessionDelegate() == this) {
        m_facebook->setSessionDelegate(m_loginReceiverBefore);
    }
    m_tookLoginReceiver = false;
    m_facebook->forget(this);
}

void ShareMainView::forgetExpiredSession()
{
    // A token the service no longer takes would otherwise pass for a valid session forever,
    // and every later share would fail the same way without asking the user to log in.
    if (m_facebook) {
        // Clears the in-memory token and expiry, then the two stored defaults; the result of
        // synchronize is not checked.
        m_facebook->setAccessToken({});
        m_facebook->setExpirationDate(std::nullopt);
    }
    auto& defaults = platform::UserDefaults::standard();
    defaults.removeObject(QStringLiteral("facebook-accessToken"));
    defaults.removeObject(QStringLiteral("facebook-expirationDate"));
    (void)defaults.synchronize();
}

// --- the comment form

void ShareMainView::proceedToUploadMedia()
{
    // Pictures go straight to the upload with no comment form; movies show the form first.
    if (isShareImageMode()) {
        uploadVideoToFacebook();
    } else {
        facebookShowUploadView();
    }
}

void ShareMainView::facebookShowUploadView()
{
    if (m_delegate) {
        m_delegate->pauseAnimations();
    }
    removeFacebookBackground();
    removeFacebookForm();
    if (!m_panel) {
        return;
    }
    // The form reports its buttons to this screen as its delegate: uploadVideoToFacebook and
    // closeFacebookUploadView.
    auto* form = new FacebookBeforeUploadView(m_panel);
    form->loadViewsWithDelegate(this);
    if (isShareImageMode()) {
        // Only in image mode is the form pre-filled with the kept description.
        form->descriptionView()->setPlainText(m_fbDescription);
    }
    m_facebookBeforeUploadView = form;
    sharepanel::show(form);
}

void ShareMainView::closeFacebookUploadView()
{
    removeFacebookForm();
    // The form's cancel ends the whole share, not just the network step.
    closeModalDialog();
}

void ShareMainView::uploadVideoToFacebook()
{
    platform::Application::shared().setIdleTimerDisabled(true);
    if (!isShareImageMode()) {
        if (m_facebookBeforeUploadView) {
            // The form's text is kept before the form closes, because facebookUploadParams reads
            // m_fbDescription later.
            m_fbDescription = m_facebookBeforeUploadView->descriptionView()->toPlainText();
        }
        removeFacebookForm();
    }
    showFacebookBackground();
    // Pictures skip the size-limit check; movies are checked first.
    if (isShareImageMode()) {
        uploadFacebookVideo();
    } else {
        facebookCheckUserVideoLimit();
    }
}

// --- upload

void ShareMainView::facebookCheckUserVideoLimit()
{
    // An invalid session sends the user back through the login and then the form; with no client
    // at all the check is skipped and no request is made.
    if (m_facebook && !m_facebook->isSessionValid()) {
        // The session was dropped (an expired token): log in first, then the form again.
        showFacebookUpload();
        return;
    }
    showFacebookProgress(QStringLiteral("Checking user upload limit..."), 0);
    if (m_facebook) {
        // Tagged with kLimitsAction so the reply reaches facebookUploadLimitLoaded through
        // requestLoaded.
        m_facebook->requestWithMethodName(kLimitsAction, {{kActionType, kLimitsAction}}, QStringLiteral("POST"), this);
    }
}

void ShareMainView::facebookUploadLimitLoaded(const QVariant& answer)
{
    // Without a readable limit there is nothing to hold the movie against: it goes.
    const QVariant size = answer.toMap().value(QStringLiteral("size"));
    bool known = false;
    // The size counts only when it is a string or a number that converts; toLongLong sets `known`.
    // A missing size gives known == false, and the movie uploads.
    const qint64 limit = size.typeId() == QMetaType::QString || size.canConvert<qint64>() ? size.toLongLong(&known) : 0;
    const qint64 length = QFileInfo(m_videoPath).size();
    // For example, a limit of "1000" and a 1500-byte movie: 1000 < 1500, so the alert shows and
    // the share goes back to the menu; an equal size passes.
    if (known && limit < length) {
        (new platform::AlertView(QStringLiteral("Info"),
                                 QStringLiteral("Cannot upload to Facebook. Video size exceeds your Facebook upload "
                                                "limit. To increase video upload limits, you can verify your account "
                                                "with Facebook."),
                                 QStringLiteral("OK")))
            ->show();
        removeFacebookBackground();
        closeShareMainViewWithActionSheetBackOn();
        return;
    }
    uploadFacebookVideo();
}

// Fills `error`, which must not be null, and returns an empty map when the file cannot be read.
// The promo text is added only for movies; the text goes under "caption" for pictures, under
// "description" for movies, and is left out when empty.
QVariantMap ShareMainView::facebookUploadParams(QString* error) const
{
    QVariantMap params{{QStringLiteral("title"), kTitle}};
    const bool image = isShareImageMode();
    QString text = m_fbDescription;
    if (!image) {
        text += promoText();
    }
    if (!text.isEmpty()) {
        params.insert(image ? QStringLiteral("caption") : QStringLiteral("description"), text);
    }
    QFile file(image ? m_imagePath : m_videoPath);
    // The whole file is read into memory; an unreadable or empty file is an error.
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("The %1 could not be read.").arg(image ? QStringLiteral("picture") : QStringLiteral("movie"));
        return {};
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || bytes.isEmpty()) {
        *error = QStringLiteral("The %1 could not be read.").arg(image ? QStringLiteral("picture") : QStringLiteral("movie"));
        return {};
    }
    if (image) {
        params.insert(kActionType, kPhotoAction);
        params.insert(QStringLiteral("source"), bytes);
    } else {
        // The name and type follow the movie's own format.
        const bool avi = QFileInfo(m_videoPath).suffix().compare(QLatin1String("avi"), Qt::CaseInsensitive) == 0;
        params.insert(kActionType, kVideoAction);
        params.insert(avi ? QStringLiteral("video.avi") : QStringLiteral("video.mp4"), bytes);
        params.insert(QStringLiteral("contentType"), avi ? QStringLiteral("video/x-msvideo") : QStringLiteral("video/mp4"));
    }
    return params;
}

void ShareMainView::uploadFacebookVideo()
{
    const bool image = isShareImageMode();
    // A movie's bar starts at 0.1, because requestProgress gives the first tenth to the limit
    // check.
    showFacebookProgress(image ? QStringLiteral("Uploading image...") : QStringLiteral("Uploading video..."),
                         image ? 0 : 0.1);
    QString error;
    const QVariantMap params = facebookUploadParams(&error);
    if (!error.isEmpty()) {
        // A read failure is passed through requestFailed as a made-up call carrying the same
        // action, so the user sees the usual Retry alert; code -1 in domain "file" matches neither
        // the expired nor the cancelled case, so it reads "Error -1: The movie could not be read."
        requestFailed(platform::SocialCall{platform::SocialCall::Kind::Graph, QString(),
                                           {{kActionType, image ? kPhotoAction : kVideoAction}}},
                      platform::SocialError{-1, QStringLiteral("file"), error});
        return;
    }
    if (m_facebook) {
        m_facebook->requestWithGraphPath(image ? QStringLiteral("me/photos") : QStringLiteral("me/videos"), params,
                                         QStringLiteral("POST"), this);
    }
}

void ShareMainView::updateFacebookUploadProgress(double progress)
{
    FacebookUpload* view = m_facebookBackground;
    // Reports are dropped while there is no panel or it is hidden.
    if (view && !view->isHidden()) {
        view->progressViewFacebookUpload()->setProgress(progress);
    }
}

void ShareMainView::cancelFacebookUpload()
{
    // While a login is pending, cancelling gives up the login and returns to the menu just as a
    // refused login would.
    if (m_facebook && m_facebook->isLoginPending()) {
        // Given up: back to the share menu, as after a refused login.
        m_facebook->cancelLogin();
        socialDidNotLogin(false);
        return;
    }
    if (m_facebook) {
        m_facebook->cancelRunningRequest();
    }
    removeFacebookBackground();
    if (isShareImageMode()) {
        closeShareMainViewWithActionSheetBackOn();
    } else {
        // For a movie the typed description is dropped and the login-and-form path starts again;
        // pictures go back to the share menu.
        m_fbDescription.clear();
        showFacebookUpload();
    }
}

// --- the client's reports

void ShareMainView::requestProgress(const platform::SocialCall& call, qint64 written, qint64 expected)
{
    // A zero or negative total is ignored, which avoids a division by zero; the fraction is
    // clamped to 0..1.
    if (expected <= 0) {
        return;
    }
    const double f = std::clamp(double(written) / double(expected), 0.0, 1.0);
    const QString action = call.params.value(kActionType).toString();
    // Pictures fill the whole bar. For movies, the limit check fills 0–0.1 and the upload fills
    // 0.1–1: 50 of 200 bytes uploaded gives 0.1 + 0.9 × 0.25 = 0.325. Other actions leave the bar
    // alone.
    if (isShareImageMode()) {
        updateFacebookUploadProgress(f);
    } else if (action == kLimitsAction) {
        updateFacebookUploadProgress(0.1 * f);
    } else if (action == kVideoAction) {
        updateFacebookUploadProgress(0.1 + 0.9 * f);
    }
}

void ShareMainView::requestLoaded(const platform::SocialCall& call, const QVariant& result)
{
    const QString action = call.params.value(kActionType).toString();
    if (action == kVideoAction) {
        const QString id = result.toMap().value(QStringLiteral("id")).toString();
        if (!id.isEmpty()) {
            QUrl page;
            page.setScheme(QStringLiteral("https"));
            page.setHost(kFacebookWebHost);
            page.setPath(QStringLiteral("/video/video.php"));
            QUrlQuery query;
            query.addQueryItem(QStringLiteral("v"), QString::fromUtf8(QUrl::toPercentEncoding(id)));
            page.setQuery(query);
            m_facebookVideoUrl = page.toString(QUrl::FullyEncoded);
        }
        hideFacebookBackground();
    } else if (action == kPhotoAction) {
        hideFacebookBackground();
    } else if (action == kFanAction) {
        // A false bool, or the string "0", means "not a fan"; any other answer counts as a fan.
        const bool notFan = result.typeId() == QMetaType::Bool ? !result.toBool()
                                                               : result.toString() == QLatin1String("0");
        becomeFBPageFan(notFan);
    } else if (action == kLimitsAction) {
        facebookUploadLimitLoaded(result);
    }
}

void ShareMainView::requestFailed(const platform::SocialCall& call, const platform::SocialError& error)
{
    const QString action = call.params.value(kActionType).toString();
    // A failed fan check is treated as "not a fan", so the fan offer still shows.
    if (action == kFanAction) {
        becomeFBPageFan(true);
        return;
    }
    QString message;
    // An expired session in the client's own domain is forgotten, so the next isSessionValid check
    // forces a fresh login.
    if (error.code == platform::SocialClient::kSessionExpired && error.domain == platform::SocialClient::kErrorDomain) {
        message = kSessionExpiredText;
        forgetExpiredSession();
    } else if (error.domain == platform::SocialClient::kCancelledErrorDomain) {
        message = QStringLiteral("Upload cancelled");
    } else {
        message = errorText(error);
    }
    // The limit check's failure gets its own tag; every other failed request, including a picture
    // or movie upload, uses the upload-failed tag.
    showAlert(action == kLimitsAction ? kAlertFacebookLimitFailed : kAlertFacebookUploadFailed,
              QStringLiteral("Error"), message, QStringLiteral("Cancel"), {QStringLiteral("Retry")});
}

void ShareMainView::dialogCompleted(const platform::SocialCall&)
{
    // A finished feed dialog resets the reload count. A picture returns to the menu, a link post
    // goes on to the fan check when the grid allows it, and otherwise the video service's result
    // view comes back.
    m_dialogReloads = 0;
    if (isShareImageMode()) {
        closeShareMainViewWithActionSheetBackOn();
    } else if (isFacebookApplicationInstalled()) {
        facebookIsUserFan();
    } else {
        removeFacebookBackground();
        justShowYouTubeFinished();
    }
}

void ShareMainView::dialogNotCompleted(const platform::SocialCall&)
{
    m_dialogReloads = 0;
    removeFacebookBackground();
    // A dismissed dialog ends the whole share for a video-service upload; any other type goes back
    // to the share menu.
    if (m_shareType == ShareTypeYouTubeVideo) {
        closeModalDialog();
    } else {
        closeShareMainViewWithActionSheetBackOn();
    }
}

void ShareMainView::dialogFailed(const platform::SocialCall&, const platform::SocialError& error)
{
    if (error.code == platform::SocialClient::kNotConnected) {
        m_dialogReloads = 0;
        showAlert(kAlertFacebookDialogOffline, QStringLiteral("Error"), errorText(error), QStringLiteral("Cancel"),
                  {QStringLiteral("Retry")});
        return;
    }
    // The counter rises before the comparison, so the first three cancelled loads in a row each
    // log in again; the fourth falls through to the general path below, which resets the count.
    if (error.code == platform::SocialClient::kDialogLoadCancelled && ++m_dialogReloads <= kMaxDialogReloads) {
        facebookLogin();
        return;
    }
    m_dialogReloads = 0;
    removeFacebookBackground();
    const bool expired = error.code == platform::SocialClient::kSessionExpired;
    // An expired session is forgotten before facebookLogin, so the login takes the authorize path
    // instead of reusing the dead token.
    if (expired) {
        forgetExpiredSession();
    }
    facebookLogin();
    (new platform::AlertView(QStringLiteral("Error"), expired ? kSessionExpiredText : errorText(error),
                             QStringLiteral("OK")))
        ->show();
}

// --- after the upload

void ShareMainView::hideFacebookBackground()
{
    removeFacebookBackground();
    // The result after an upload is chosen by share type. A plain movie share gets the fan check
    // when the grid allows it; otherwise it gets the result view, plus the rate prompt if the user
    // has not rated yet.
    switch (m_shareType) {
    case ShareTypeFacebookImage:
        showFacebookUploadImageSuccess();
        break;
    case ShareTypeYouTubeVideo:
        justShowYouTubeFinished();
        break;
    case ShareTypeYouTubeLinkToFacebook:
        showFacebookDidFinishUpload();
        break;
    default:
        if (isFacebookApplicationInstalled()) {
            facebookIsUserFan();
        } else {
            showFacebookDidFinishUpload();
            if (!hasUserRatedApplication()) {
                showUserApplicationRateDialog();
            }
        }
        break;
    }
}

bool ShareMainView::isFacebookApplicationInstalled()
{
    const KsxAppsGrid* g = grid();
    const QString link = g ? g->fbLikeLink() : QString();
    // Only a link starting with "http" (which includes "https") counts. An empty link, no grid,
    // "0" or any other scheme gives false.
    if (link.startsWith(QLatin1String("http"))) {
        return true;
    }
    // "0" says there is no page to like; any other link needs the network's own application,
    // which a desktop does not have.
    return false;
}

void ShareMainView::facebookIsUserFan()
{
    if (m_facebook) {
        // The reply comes back through the kFanAction branches of requestLoaded or requestFailed.
        m_facebook->requestWithMethodName(
            kFanAction, {{QStringLiteral("page_id"), kFacebookPageId}, {kActionType, kFanAction}}, QStringLiteral("POST"),
            this);
    }
}

void ShareMainView::becomeFBPageFan(bool notFan)
{
    // Movie shares put their result on screen first, so the fan alert or rate prompt shows over
    // it.
    if (!isShareImageMode()) {
        showDidFinishedUpload();
    }
    // Not a fan: the NO/YES alert, whose answer goes to alertViewClickedButtonAtIndex. A fan who
    // has not rated gets the rate prompt. A fan who has rated goes back to the menu for a picture;
    // for a movie the result view simply stays.
    if (notFan) {
        showAlert(kAlertBecomeFan, kTitle, QStringLiteral("Become a fan on Facebook?"), QStringLiteral("NO"),
                  {QStringLiteral("YES")});
    } else if (!hasUserRatedApplication()) {
        showUserApplicationRateDialog();
    } else if (isShareImageMode()) {
        closeShareMainViewWithActionSheetBackOn();
    }
}

void ShareMainView::showDidFinishedUpload()
{
    // Only the plain movie type goes straight to the result view; every other type goes through
    // hideFacebookBackground's choice by share type.
    if (m_shareType == ShareTypeFacebookVideo) {
        showFacebookDidFinishUpload();
    } else {
        hideFacebookBackground();
    }
}

QString ShareMainView::facebookLikePageUrl()
{
    const KsxAppsGrid* g = grid();
    const QString link = g ? g->fbLikeLink() : QString();
    if (link.isEmpty() || link == QLatin1String("0")) {
        return QStringLiteral("fb://profile/%1/info").arg(kFacebookPageId);
    }
    // The grid's link is server text: its placeholder is replaced, never read as a format.
    QString url = link;
    // Only the first placeholder found is replaced, "%@" tried before "%d"; a link without either
    // is returned unchanged. For example, "…like?id=%@" becomes "…like?id=" followed by
    // kFacebookPageId.
    for (const QLatin1String placeholder : {QLatin1String("%@"), QLatin1String("%d")}) {
        if (const qsizetype at = url.indexOf(placeholder); at >= 0) {
            url.replace(at, placeholder.size(), kFacebookPageId);
            break;
        }
    }
    return url;
}

void ShareMainView::openFacebookLikePage()
{
    (void)KsxHttpProxyHelper::openUrl(facebookLikePageUrl());
}

void ShareMainView::showFacebookDidFinishUpload()
{
    // The share event is logged each time this view is shown.
    logSharedEvent(QStringLiteral("facebook"));
    // An earlier result view is deleted later, and the member is then pointed at the new one.
    if (FacebookUploadFinished* old = m_facebookUploadFinished) {
        old->deleteLater();
    }
    if (!m_panel) {
        return;
    }
    auto* finished = new FacebookUploadFinished(m_panel);
    QPointer<ShareMainView> self(this);
    // Both button callbacks hold a QPointer, so a press after the screen is gone does nothing.
    finished->loadViewsWithDelegate(
        [self] {
            if (self) {
                self->closeFacebookUploadFinish();
            }
        },
        [self] {
            if (self) {
                self->showSendMail();
            }
        },
        !m_facebookVideoUrl.isEmpty());
    m_facebookUploadFinished = finished;
    sharepanel::show(finished);
}

void ShareMainView::closeFacebookUploadFinish()
{
    if (FacebookUploadFinished* finished = m_facebookUploadFinished) {
        m_facebookUploadFinished = nullptr;
        sharepanel::close(finished);
    }
    // Closing the result view ends the whole share.
    closeModalDialog();
}

void ShareMainView::showFacebookUploadImageSuccess()
{
    logSharedEvent(QStringLiteral("facebook"));
    // The message's button leads to facebookUploadImageSuccess.
    showShareMessage(QStringLiteral("Your postcard was uploaded to Facebook."), &ShareMainView::facebookUploadImageSuccess);
}

void ShareMainView::facebookUploadImageSuccess()
{
    // After a postcard: the fan check when the grid allows it; otherwise back to the menu if
    // already rated, else the rate prompt.
    if (isFacebookApplicationInstalled()) {
        facebookIsUserFan();
    } else if (hasUserRatedApplication()) {
        closeShareMainViewWithActionSheetBackOn();
    } else {
        showUserApplicationRateDialog();
    }
}

// --- the feed post

void ShareMainView::shareToFacebook()
{
    // The video service's result view goes first. facebookLogin then archives the share as a link
    // post, and after the login facebookUserDidLogin sends it to the feed post.
    removeYouTubeUploadFinished();
    showFacebookBackground();
    facebookLogin();
}

QVariantMap ShareMainView::facebookStreamParams() const
{
    // The action links and the attachment are sent as compact JSON strings.
    const QJsonArray actionLinks{QJsonObject{{QStringLiteral("text"), kTitle}, {QStringLiteral("href"), kMakerSiteUrl}}};
    QJsonObject attachment{{QStringLiteral("name"), m_ytTitle},
                           {QStringLiteral("caption"), m_youtubeVideoUrl},
                           {QStringLiteral("description"), m_ytDescription + promoText()},
                           {QStringLiteral("href"), m_youtubeVideoUrl}};
    // The media entry is typed "flash" and added only when a thumbnail or a player URL is known;
    // each of its keys is set only when its URL is not empty.
    if (!m_youtubeVideoThumbUrl.isEmpty() || !m_youtubeVideoSwfUrl.isEmpty()) {
        QJsonObject media{{QStringLiteral("type"), QStringLiteral("flash")}};
        if (!m_youtubeVideoThumbUrl.isEmpty()) {
            media.insert(QStringLiteral("imgsrc"), m_youtubeVideoThumbUrl);
        }
        if (!m_youtubeVideoSwfUrl.isEmpty()) {
            media.insert(QStringLiteral("swfsrc"), m_youtubeVideoSwfUrl);
        }
        attachment.insert(QStringLiteral("media"), QJsonArray{media});
    }
    return {{QStringLiteral("action_links"), QString::fromUtf8(QJsonDocument(actionLinks).toJson(QJsonDocument::Compact))},
            {QStringLiteral("attachment"), QString::fromUtf8(QJsonDocument(attachment).toJson(QJsonDocument::Compact))},
            {kActionType, kPublishAction}};
}

void ShareMainView::facebookStreamPublish()
{
    if (m_facebook) {
        // The dialog's outcome comes back through dialogCompleted, dialogNotCompleted or
        // dialogFailed.
        m_facebook->dialog(QStringLiteral("stream.publish"), facebookStreamParams(), this);
    }
}
