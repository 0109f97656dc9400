/*
 * Runs the share screen for a recorded show. On load it either restores an interrupted
 * single-sign-on share from the stored session or records the new share type in it. Image shares
 * only get a close cross; a YouTube link goes straight to a Facebook post; every other type first
 * has the movie made. The export runs on a background thread and reaches the screen only through
 * messages posted to the main thread that hold a QPointer, so a screen that has since closed is
 * skipped. When conversion ends, doneConvertingVideo checks the movie file and sends it on to
 * saving, Facebook, YouTube or mail; alerts come back through alertViewClickedButtonAtIndex by
 * their tag.
 */
#include "recording/sharemainview.h"

#include "engine/soundanimation.h"
#include "ksx/ksxanalitics.h"
#include "ksx/ksxhttpproxyhelper.h"
#include "platform/foundation/log.h"
#include "platform/foundation/mainthread.h"
#include "platform/foundation/scheduler.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/alertview.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/dialogkeys.h"
#include "platform/ui/imageview.h"
#include "recording/exporttrace.h"
#include "recording/sharemainviewdelegate.h"
#include "recording/sharepanel.h"
#include "recording/sharemovieexport.h"
#include "recording/sharing/appratingrecord.h"
#include "recording/sharing/convertingvideoview.h"
#include "recording/sharing/ksxprogressbar.h"
#include "recording/sharing/shareart.h"
#include "recording/sharing/shareclosebutton.h"
#include "recording/sharing/sharelabel.h"
#include "recording/sharing/sharemessage.h"
#include "recording/sharing/sharerootview.h"
#include "recording/sharingsessiondata.h"
#include "recording/usercredentials.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The screen's pause before the result, so the full bar is seen.
constexpr double kAfterConversion = 0.3;
// Wait in viewDidLoad before shareImageStart puts up the close cross in image mode.
constexpr double kImageStartDelay = 0.1;
// Wait on a tablet before the Facebook post for a YouTube link starts; phones post at once.
constexpr double kTabletPublishDelay = 0.5;
} // namespace

const QString ShareMainView::kFacebookPageId = QStringLiteral("190000000000100");
const QString ShareMainView::kMakerSiteUrl = QStringLiteral("http://www.example.com/vellumcast");
const QString ShareMainView::kFacebookWebHost = QStringLiteral("www.facebook.com");

// m_videoPath starts as the exporter's movie path and may be replaced by restoreFromSession; with
// no exporter it stays empty, which doneConvertingVideo reports as a failed conversion.
ShareMainView::ShareMainView(QObject* parent) : platform::ViewController(parent)
{
    setObjectName(QStringLiteral("shareMainView"));
    m_facebook = &platform::SocialClient::shared();
    m_facebookSession = std::make_unique<FacebookUploadSession>(*this);
    m_youtubeSession = std::make_unique<YouTubeUploadSession>(*this);
    if (ShareMovieExport* exporter = ShareMovieExport::shared()) {
        m_videoPath = exporter->videoRecordingPath();
    }
}

// The order matters: scheduled callbacks are cancelled so none run on a destroyed screen, and the
// conversion thread is joined last; its posted messages then find their QPointer null.
ShareMainView::~ShareMainView()
{
    m_facebookSession->handBackLoginReceiver();
    if (auto* scheduler = platform::SharedInstance<platform::Scheduler>::get()) {
        scheduler->cancelAll(this);
    }
    // The video service's session stops an upload still running as it goes.
    m_youtubeSession.reset();
    joinConversion();
}

// The three image share types; every other type makes a movie first.
bool ShareMainView::isShareImageMode() const
{
    return m_shareType == ShareTypeFacebookImage || m_shareType == ShareTypeEmailImage ||
           m_shareType == ShareTypeSaveImage;
}

QString ShareMainView::getShareObjectTypeString() const
{
    return isShareImageMode() ? QStringLiteral("image") : QStringLiteral("video");
}

SharingSessionData& ShareMainView::session()
{
    return SharingSessionData::shared();
}

// On a phone a still picture fills the panel under the art. The art is centred, e.g. a panel 1024
// wide and art 800 wide puts it at x = 112; art wider than the panel gets a negative offset. The
// converting view is made hidden and only shown by addConvertingView.
void ShareMainView::loadView()
{
    auto* root = new ShareRootView;
    m_panel = root->panel();
    if (!platform::Device::isTablet()) {
        // The stage's rest picture under the panel, as on the phone the screen covers it all.
        auto* still = new platform::ImageView(m_panel);
        still->setContentMode(platform::ImageView::ContentMode::ScaleToFill);
        still->setImage(SoundAnimation::animationStartImage());
        still->setGeometry(QRect(QPoint(0, 0), m_panel->size()));
    }
    auto* background = new platform::ImageView(m_panel);
    const QImage image =
        shareArt(QStringLiteral("shareBackgroundIpad.png"), QStringLiteral("shareBackgroundLandscape.png"));
    background->setImage(image);
    background->setGeometry(QRect((m_panel->width() - image.width()) / 2,
                                  (m_panel->height() - image.height()) / 2, image.width(), image.height()));
    m_convertingVideoView = new ConvertingVideoView(m_panel);
    m_convertingVideoView->hide();
    setView(root);
}

void ShareMainView::viewDidLoad()
{
    // Decided before restoreFromSession, which replaces m_shareType with the stored type.
    m_isSingleSignOn = m_shareType == ShareTypeSingleSignOnResume;
    SharingSessionData& s = session();
    if (m_isSingleSignOn) {
        restoreFromSession(s);
    } else {
        s.shareType = m_shareType;
        s.isSingleSignOnActive = false;
        // Written now, not only at exit: a share that is cut off must not resume an old one.
        s.archive();
    }
    if (isShareImageMode()) {
        // Image mode returns here, so no movie is ever made for it.
        platform::Scheduler::shared().after(
            kImageStartDelay, this, [this] { shareImageStart(); }, QStringLiteral("shareImageStart"));
        return;
    }
    if (m_shareType == ShareTypeYouTubeLinkToFacebook) {
        justShowYouTubeFinished();
        if (platform::Device::isTablet()) {
            platform::Scheduler::shared().after(
                kTabletPublishDelay, this, [this] { facebookStreamPublish(); },
                QStringLiteral("facebookStreamPublish"));
        } else {
            facebookStreamPublish();
        }
        return;
    }
    convertAndSave();
}

void ShareMainView::restoreFromSession(SharingSessionData& s)
{
    m_shareType = s.shareType;
    m_imagePath = s.imagePath;
    m_ytTitle = s.ytTitle;
    m_ytDescription = s.ytDescription;
    m_youtubeVideoUrl = s.youtubeVideoUrl;
    m_youtubeVideoSwfUrl = s.youtubeVideoSwfUrl;
    m_youtubeVideoThumbUrl = s.youtubeVideoThumbUrl;
    // The stored movie path is only trusted inside the export's own folder: the session file
    // must not be a way to mail or upload any other file of the user's.
    const QString stored = s.videoPath;
    const ShareMovieExport* exporter = ShareMovieExport::shared();
    const QString exportFolder =
        exporter ? QFileInfo(exporter->videoRecordingPath()).absolutePath() : QString();
    // With an export path of /c/ksxarc/movie.mp4 the folder is /c/ksxarc. A stored
    // /c/ksxarc/movie.mp4 is kept, while /c/docs/a.mp4 is logged and the constructor's path stays.
    // Without an exporter the folder is empty, so any stored path is ignored.
    if (!stored.isEmpty() && !exportFolder.isEmpty() && QFileInfo(stored).absolutePath() == exportFolder) {
        m_videoPath = stored;
    } else if (!stored.isEmpty()) {
        platform::logWarning(
            QStringLiteral("ignoring the stored movie path %1 outside the export folder").arg(stored));
    }
    // The delegate gets the restored image path only for image shares.
    if (isShareImageMode() && m_delegate) {
        m_delegate->setGalleryImagePath(m_imagePath);
    }
}

void ShareMainView::shareImageStart()
{
    // Nothing starts by itself in image mode; a close cross keeps the user from being stuck.
    if (!m_panel) {
        // m_panel is null until loadView has run.
        return;
    }
    auto* close = ShareCloseButton::buttonWithParentFrame(QRect(QPoint(0, 0), m_panel->size()), m_panel);
    close->setObjectName(QStringLiteral("btnCloseShare"));
    platform::DialogKeys::setCancelButton(close);
    connect(close, &QAbstractButton::clicked, this, [this] { closeShareMainViewWithActionSheetBackOn(); });
    close->show();
    close->raise();
}

// The idle timer is switched back on in doneConvertingVideo.
void ShareMainView::convertAndSave()
{
    platform::Application::shared().setIdleTimerDisabled(true);
    showSavingToPhotos();
    if (session().isSingleSignOnActive) {
        // The movie was made before the program was left for the login.
        doneConvertingVideo();
        return;
    }
    startConversion();
}

void ShareMainView::showSavingToPhotos()
{
    const bool tablet = platform::Device::isTablet();
    QString icon;
    switch (m_shareType) {
    case ShareTypeYouTubeVideo:
        icon = tablet ? QStringLiteral("youtubeLogoIpad.png") : QStringLiteral("poweredByYouTube.png");
        break;
    case ShareTypeFacebookVideo:
        icon = tablet ? QStringLiteral("poweredByFBLogoIpad.png") : QStringLiteral("poweredByFacebook.png");
        break;
    case ShareTypeSaveVideo:
        icon = tablet ? QStringLiteral("PhotoProgressIconIpad.png") : QStringLiteral("PhotoProgressIcon.png");
        break;
    default:
        icon = tablet ? QStringLiteral("MainProgressIconIpad.png") : QStringLiteral("MainProgressIcon.png");
        break;
    }
    // Called only so loadView has run and m_convertingVideoView exists before it is used below.
    view();
    m_convertingVideoView->loadViewWithIcon(icon);
    const ShareMovieExport* exporter = ShareMovieExport::shared();
    // A movie already made keeps whatever progress the view shows and never brings the converting
    // view up here.
    if (exporter && exporter->isVideoProcessed()) {
        return;
    }
    m_convertingVideoView->progressViewConvert()->setProgress(0);
    m_convertingVideoView->labelConvertingVideo()->setText(QStringLiteral("Converting video..."));
    // Only saving shows the converting view at once; other types show it at the first progress
    // report.
    if (m_shareType == ShareTypeSaveVideo) {
        addConvertingView();
    }
}

void ShareMainView::addConvertingView()
{
    // Remembered so hideSavingToPhotos hides only a view that was shown.
    m_convertingViewShown = true;
    sharepanel::show(m_convertingVideoView);
}

void ShareMainView::hideSavingToPhotos()
{
    if (m_convertingViewShown && m_convertingVideoView) {
        sharepanel::hide(m_convertingVideoView);
    }
    m_convertingViewShown = false;
}

void ShareMainView::startConversion()
{
    // Any earlier conversion must be finished before the token and failure are replaced.
    joinConversion();
    ShareMovieExport* exporter = ShareMovieExport::shared();
    m_conversionWork = std::make_unique<platform::BackgroundWork::Token>();
    m_conversionFailure.reset();
    QPointer<ShareMainView> self(this);
    // The export runs on its own thread and only ever reaches the screen through messages to
    // the main thread, which find the screen gone if it closed meanwhile.
    m_conversion.start([exporter, self] {
        ShareMovieExport::Made made;
        if (exporter) {
            // Each progress value becomes its own main-thread message.
            made = exporter->writeFilesForVideoEncoding([self](double p) {
                platform::MainThread::post([self, p] {
                    if (self) {
                        self->updateConvertProgress(p);
                    }
                });
            });
        }
        // Posted only after the export has returned, so it is the thread's last message to the
        // screen.
        platform::MainThread::post([self, made] {
            if (self) {
                self->conversionFinished(made);
            }
        });
    });
}

void ShareMainView::joinConversion()
{
    m_conversion.wait();
}

void ShareMainView::conversionFinished(const ShareMovieExport::Made& made)
{
    // The thread has already posted its last message, so this wait only covers its exit.
    joinConversion();
    m_conversionWork.reset();
    if (made) {
        ExportTrace::succeeded();
    } else {
        // Kept for conversionFailureText, which words the alert from it.
        m_conversionFailure = made.error();
        ExportTrace::failed(made.error().noRoom ? QStringLiteral("out of room: ") + made.error().reason
                                                : made.error().reason);
    }
    // A closed screen records the outcome in the trace but goes no further.
    if (m_closed) {
        return;
    }
    platform::Scheduler::shared().after(
        kAfterConversion, this, [this] { doneConvertingVideo(); }, QStringLiteral("doneConvertingVideo"));
}

void ShareMainView::updateConvertProgress(double progress)
{
    // Traced even once the screen has closed.
    ExportTrace::progress(progress);
    if (m_closed || !m_convertingVideoView) {
        return;
    }
    // For types other than saving, the first progress report brings up the converting view.
    if (!m_convertingViewShown) {
        addConvertingView();
    }
    m_convertingVideoView->progressViewConvert()->setProgress(progress);
}

void ShareMainView::doneConvertingVideo()
{
    platform::Application::shared().setIdleTimerDisabled(false);
    SharingSessionData& s = session();
    // The path is archived even when the movie turns out missing, so a resumed share sees the same
    // path.
    s.videoPath = m_videoPath;
    s.archive();
    // An empty file is what a failed export can leave behind; it is no movie either.
    const QFileInfo movie(m_videoPath);
    if (m_videoPath.isEmpty() || !movie.isFile() || movie.size() == 0) {
        showAlert(kAlertConvertingFailed, QStringLiteral("Video converting failed"), conversionFailureText(),
                  QStringLiteral("OK"));
        return;
    }
    // Saving keeps the converting view up; the other types hide it before moving on.
    if (m_shareType == ShareTypeSaveVideo) {
        saveToPhotos();
        return;
    }
    hideSavingToPhotos();
    if (m_shareType == ShareTypeFacebookVideo) {
        showFacebookUpload();
    } else if (m_shareType == ShareTypeYouTubeVideo) {
        showYouTubeUpload();
    } else {
        showSendMailWithAttachment();
    }
}

// With no recorded failure, as on the single-sign-on path or when the export reported success but
// left no usable file, the disk-space text is shown. Otherwise one final period is dropped so the
// sentence ends once, e.g. the reason "No encoder." in folder /c/ksxarc gives "The video could not
// be made in /c/ksxarc: No encoder.".
QString ShareMainView::conversionFailureText() const
{
    // A movie that is missing without a word from the export went where a full disk sends it.
    if (!m_conversionFailure || m_conversionFailure->noRoom) {
        return QStringLiteral(
            "Please ensure you have enough space left on the device to make a video (20MB+).");
    }
    const QString folder = QDir::toNativeSeparators(QFileInfo(m_videoPath).absolutePath());
    QString reason = m_conversionFailure->reason;
    if (reason.endsWith(QLatin1Char('.'))) {
        reason.chop(1);
    }
    return QStringLiteral("The video could not be made in %1: %2.").arg(folder, reason);
}

void ShareMainView::openYouTubeAccountLinking()
{
    (void)KsxHttpProxyHelper::openUrl(QStringLiteral("https://www.youtube.com/finish_link_upgrade"));
}

// m_closed makes repeated calls safe: scheduling is cancelled and the view hidden each time, but
// deleteLater is called only once.
void ShareMainView::dismissSelf()
{
    platform::Scheduler::shared().cancelAll(this);
    m_facebookSession->handBackLoginReceiver();
    if (parentViewController()) {
        dismissModalViewControllerAnimated(false);
    } else if (isViewLoaded()) {
        view()->hide();
    }
    if (!m_closed) {
        m_closed = true;
        deleteLater();
    }
}

void ShareMainView::cancelModalDialog()
{
    dismissSelf();
}

// The screen is only deleted later from the event loop, so the steps after dismissSelf still run
// on a live object. The export files are removed only after the join.
void ShareMainView::closeModalDialog()
{
    if (m_closed) {
        return;
    }
    dismissSelf();
    if (m_delegate) {
        m_delegate->shareMainViewDidClose();
    }
    // The export's files go only once no conversion can still be writing them.
    joinConversion();
    if (ShareMovieExport* exporter = ShareMovieExport::shared()) {
        exporter->deleteFilesForVideoEncoding();
    }
}

// Cancels the screen, then has the delegate show its action sheet again: the tablet's main-thread
// variant or the phone's.
void ShareMainView::closeShareMainViewWithActionSheetBackOn()
{
    if (m_closed) {
        return;
    }
    cancelModalDialog();
    if (!m_delegate) {
        return;
    }
    if (platform::Device::isTablet()) {
        m_delegate->showActionSheetIpadOnMainThread();
    } else {
        m_delegate->showActionSheet();
    }
}

// Drops the stored credentials and both Facebook keys, then synchronize writes the change out.
void ShareMainView::logoutFromAllSites()
{
    UserCredentials::forget();
    auto& defaults = platform::UserDefaults::standard();
    defaults.removeObject(QStringLiteral("facebook-accessToken"));
    defaults.removeObject(QStringLiteral("facebook-expirationDate"));
    defaults.synchronize();
}

void ShareMainView::logSharedEvent(const QString& target)
{
    KsxAnalitics::event(QStringLiteral("ShareMenuCompleted"), {{getShareObjectTypeString(), target}});
}

void ShareMainView::showUserApplicationRateDialog()
{
    showAlert(kAlertRateApp, QStringLiteral("Like This App?"),
              QStringLiteral("Please rate it on our website!"), QStringLiteral("No thanks"),
              {QStringLiteral("Rate It!")});
}

// The callback holds a QPointer, so a button pressed after the screen is gone does nothing; the
// tag picks the handling in alertViewClickedButtonAtIndex.
platform::AlertView* ShareMainView::showAlert(int tag, const QString& title, const QString& message,
                                              const QString& cancel, const QStringList& others)
{
    QPointer<ShareMainView> self(this);
    auto* alert =
        new platform::AlertView(title, message, cancel, others, [self, tag](platform::AlertView*, int index) {
            if (self) {
                self->alertViewClickedButtonAtIndex(tag, index);
            }
        });
    alert->setTag(tag);
    alert->show();
    return alert;
}

// action may be null; the message then only closes. The QPointer keeps a late tap from reaching a
// deleted screen.
void ShareMainView::showShareMessage(const QString& text, void (ShareMainView::*action)())
{
    if (!m_panel) {
        return;
    }
    auto* message = new ShareMessage(m_panel);
    QPointer<ShareMainView> self(this);
    message->loadViewsWithText(text, [self, action] {
        if (self && action) {
            (self.data()->*action)();
        }
    });
    message->show();
    message->raise();
}

// Here index 0 is taken as the cancel button and 1 as the first extra one, as in the rate alert
// where 1 is "Rate It!".
void ShareMainView::alertViewClickedButtonAtIndex(int tag, int index)
{
    switch (tag) {
    case kAlertFacebookUploadFailed:
    case kAlertFacebookLimitFailed:
        if (index == 0) {
            closeModalDialog();
        } else {
            startFacebookUploadLimitCheck();
        }
        break;
    case kAlertFacebookDialogOffline:
        removeFacebookBackground();
        if (index == 0) {
            closeShareMainViewWithActionSheetBackOn();
        } else {
            facebookLogoutAndLoginAgain();
        }
        break;
    // Declining closes the screen only in image mode; accepting opens the like page.
    case kAlertBecomeFan:
        KsxAnalitics::event(
            QStringLiteral("FacebookLike"),
            {{QStringLiteral("userWillLike"), index == 1 ? QStringLiteral("yes") : QStringLiteral("no")}});
        if (index == 1) {
            openFacebookLikePage();
        } else if (isShareImageMode()) {
            closeShareMainViewWithActionSheetBackOn();
        }
        break;
    case kAlertMailNotConfigured:
    case kAlertMailFailed:
    case kAlertConvertingFailed:
        closeShareMainViewWithActionSheetBackOn();
        break;
    case kAlertRateApp:
        KsxAnalitics::event(
            QStringLiteral("RateAppOnAppStore"),
            {{QStringLiteral("userWillRate"), index == 1 ? QStringLiteral("yes") : QStringLiteral("no")}});
        userWasAskedToRateApplication(index == 1);
        if (index == 1) {
            (void)KsxHttpProxyHelper::openUrl(AppRatingRecord::reviewPageUrl());
        }
        // Closes only for share types whose enum values lie from ShareTypeEmailVideo to
        // ShareTypeSaveImage inclusive, so this depends on the enum's order.
        if (m_shareType >= ShareTypeEmailVideo && m_shareType <= ShareTypeSaveImage) {
            closeShareMainViewWithActionSheetBackOn();
        }
        break;
    case kAlertPhotosFailed:
        hideSavingToPhotos();
        closeShareMainViewWithActionSheetBackOn();
        break;
    case kAlertYouTubeNotLinked:
        if (index == 1) {
            openYouTubeAccountLinking();
        }
        break;
    // A failed login is handed back to the Facebook session to settle.
    case kAlertFacebookLoginFailed:
        m_facebookSession->leaveFailedLogin();
        break;
    default:
        break;
    }
}
