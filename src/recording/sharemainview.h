#pragma once

#include "platform/foundation/backgroundtasks.h"
#include "platform/foundation/backgroundwork.h"
#include "platform/media/mailcomposer.h"
#include "platform/media/mailmessage.h"
#include "platform/social/socialclient.h"
#include "platform/ui/viewcontroller.h"
#include "recording/sharemovieexport.h"
#include "recording/sharing/appratingrecord.h"
#include "recording/sharing/convertingvideoview.h"
#include "recording/sharing/facebookbeforeuploadview.h"
#include "recording/sharing/facebookupload.h"
#include "recording/sharing/facebookuploadfinished.h"
#include "recording/sharing/facebookuploadsession.h"
#include "recording/sharing/sharetype.h"
#include "recording/sharing/youtubeuploadsession.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class SharingSessionData;
class ShareMainViewDelegate;
class YouTubeUpload;
class YouTubeUploadFinished;
class YouTubeUploadProgress;
class QWidget;

namespace platform {
class AlertView;
}

// The screen that carries one share action from start to end: it makes the movie on a
// background thread behind a progress panel, hands it to the chosen target (the photo album,
// e-mail, or the social and video services), shows the outcome, offers the rate prompt and
// closes, back to the stage or back to the share menu. A share that leaves the program for a
// login is written into the share session first, so that a screen opened with
// ShareTypeSingleSignOnResume can carry on from it.
//
// The uploads are done by a session per service (FacebookUploadSession, YouTubeUploadSession),
// which own the service's panels and steps and tell the screen what else to show; the screen
// keeps the share's values and its named steps, which hand over to the sessions.
//
// Main thread only. Once presented, the screen owns itself: it deletes itself when it closes.
class ShareMainView : public platform::ViewController,
                      public platform::SocialReceiver,
                      public FacebookBeforeUploadViewDelegate
{
    Q_OBJECT

  public:
    // The share types read as the screen's own (ShareMainView::ShareTypeSaveVideo).
    using enum ::ShareType;
    using ShareType = ::ShareType;

    // The maker's page on the social network, the maker's web site (the feed post's action link)
    // and the social network's web host (the uploaded video's page).
    static const QString kFacebookPageId;
    static const QString kMakerSiteUrl;
    static const QString kFacebookWebHost;

    // The alerts whose answer matters carry one of these identifiers.
    enum AlertTag {
        kAlertFacebookUploadFailed = 1,
        kAlertFacebookLimitFailed = 2,
        kAlertFacebookDialogOffline = 6,
        kAlertBecomeFan = 7,
        kAlertMailNotConfigured = 8,
        kAlertMailFailed = 11,
        kAlertRateApp = 12,
        kAlertPhotosFailed = 14,
        kAlertConvertingFailed = 16,
        kAlertYouTubeNotLinked = 19,
        kAlertFacebookLoginFailed = 20,
    };

    // The movie path comes from the recording's export.
    explicit ShareMainView(QObject* parent = nullptr);
    ~ShareMainView() override;

    void setShareType(ShareType type) { m_shareType = type; }
    [[nodiscard]] ShareType shareType() const { return m_shareType; }
    void setDelegate(ShareMainViewDelegate* delegate) { m_delegate = delegate; }
    [[nodiscard]] ShareMainViewDelegate* delegate() const { return m_delegate; }
    [[nodiscard]] QString videoPath() const { return m_videoPath; }
    [[nodiscard]] QString imagePath() const { return m_imagePath; }
    void setImagePath(const QString& path) { m_imagePath = path; }
    [[nodiscard]] QString youtubeVideoUrl() const { return m_youtubeVideoUrl; }
    void setYoutubeVideoUrl(const QString& url) { m_youtubeVideoUrl = url; }
    [[nodiscard]] QString facebookVideoUrl() const { return m_facebookVideoUrl; }
    void setFacebookVideoUrl(const QString& url) { m_facebookVideoUrl = url; }
    [[nodiscard]] QString ytTitle() const { return m_ytTitle; }
    void setYtTitle(const QString& title) { m_ytTitle = title; }
    [[nodiscard]] QString ytDescription() const { return m_ytDescription; }
    void setYtDescription(const QString& text) { m_ytDescription = text; }
    [[nodiscard]] QString youtubeVideoSwfUrl() const { return m_youtubeVideoSwfUrl; }
    void setYoutubeVideoSwfUrl(const QString& url) { m_youtubeVideoSwfUrl = url; }
    [[nodiscard]] QString youtubeVideoThumbUrl() const { return m_youtubeVideoThumbUrl; }
    void setYoutubeVideoThumbUrl(const QString& url) { m_youtubeVideoThumbUrl = url; }
    [[nodiscard]] bool isSingleSignOn() const { return m_isSingleSignOn; }
    [[nodiscard]] bool convertingViewShown() const { return m_convertingViewShown; }
    [[nodiscard]] ConvertingVideoView* convertingVideoView() const { return m_convertingVideoView; }

    // Image mode: the share types 5, 6 and 7.
    [[nodiscard]] bool isShareImageMode() const;
    // The share of a video-service link: the upload itself, or its link posted to the network.
    [[nodiscard]] bool isYouTubeShare() const
    {
        return m_shareType == ShareTypeYouTubeVideo || m_shareType == ShareTypeYouTubeLinkToFacebook;
    }
    // "image" in image mode, else "video".
    [[nodiscard]] QString getShareObjectTypeString() const;

    void loadView() override;
    void viewDidLoad() override;

    // A progress report of the export, 0 to 1.
    void updateConvertProgress(double progress);

    // Closes for good: the stage comes back and the export's files go.
    void closeModalDialog();
    // Closes back to the share menu; the movie stays for another target.
    void closeShareMainViewWithActionSheetBackOn();
    // Only the dismissal.
    void cancelModalDialog();

    // Forgets every stored login of the social and video services.
    static void logoutFromAllSites();

    // The rate prompt's record, "properties.plist" in Documents.
    [[nodiscard]] static bool hasUserRatedApplication() { return AppRatingRecord::hasUserRatedApplication(); }
    static void userWasAskedToRateApplication(bool willRate)
    {
        AppRatingRecord::userWasAskedToRateApplication(willRate);
    }

    // "ShareMenuCompleted" with the target.
    void logSharedEvent(const QString& target);

    // The one handler of the screen's alerts, by identifier and button (0 is the cancel button).
    void alertViewClickedButtonAtIndex(int tag, int buttonIndex);

    // E-mail with the link of an uploaded video (the result views' button).
    void showSendMail();

    // --- the video service: the buttons of its form, progress and result views
    void closeYouTubeUpload() { m_youtubeSession->closeYouTubeUpload(); }
    void showYouTubeUploadProgress() { m_youtubeSession->showYouTubeUploadProgress(); }
    void stopUploadClicked() { m_youtubeSession->stopUploadClicked(); }
    void closeUploadToYouTubeOnErrorView() { m_youtubeSession->closeUploadToYouTubeOnErrorView(); }
    void closeUploadYouTubeFinished() { m_youtubeSession->closeUploadYouTubeFinished(); }
    // The result view's Facebook button: the link goes to the social network's feed after a
    // login.
    virtual void shareToFacebook() { m_facebookSession->shareToFacebook(); }
    [[nodiscard]] YouTubeUpload* youtubeupload() const { return m_youtubeSession->youtubeupload(); }
    [[nodiscard]] YouTubeUploadProgress* youTubeUploadProgress() const
    {
        return m_youtubeSession->youTubeUploadProgress();
    }
    [[nodiscard]] YouTubeUploadFinished* uploadYouTubeFinished() const
    {
        return m_youtubeSession->uploadYouTubeFinished();
    }
    // The text between the first `start` and the next `end` after it (ignoring case), without
    // the quote that follows `start` and the one before `end`; null when either is missing or
    // nothing lies between the quotes.
    [[nodiscard]] static QString getSubstring(const QString& start, const QString& end,
                                              const QString& content)
    {
        return YouTubeUploadSession::getSubstring(start, end, content);
    }

    // --- the social network
    // The login object; by default the program's client.
    void setFacebook(platform::SocialClient* facebook) { m_facebook = facebook; }
    [[nodiscard]] platform::SocialClient* facebook() const { return m_facebook; }
    // The login, then the comment form (a movie) or the feed post (a video-service link).
    void facebookLogin() { m_facebookSession->facebookLogin(); }
    // A login this screen asked for was refused, failed or timed out (also what the stage does
    // when a login it received fails): an alert says so and why, and its OK goes back to where
    // the network was chosen, the share menu or the video service's result, with the movie kept.
    void facebookLoginDidNotComplete(const platform::SocialError& why)
    {
        m_facebookSession->socialDidNotLogin(why);
    }
    // The progress panel of the social network's requests goes (also what the stage does when
    // a login it received succeeds).
    void removeFacebookBackground() { m_facebookSession->removeFacebookBackground(); }
    [[nodiscard]] FacebookUpload* facebookBackground() const
    {
        return m_facebookSession->facebookBackground();
    }
    [[nodiscard]] FacebookBeforeUploadView* facebookBeforeUploadView() const
    {
        return m_facebookSession->facebookBeforeUploadView();
    }
    [[nodiscard]] FacebookUploadFinished* facebookUploadFinished() const
    {
        return m_facebookSession->facebookUploadFinished();
    }
    // The maker's page to like: the grid's link with the page id in its placeholder.
    [[nodiscard]] static QString facebookLikePageUrl()
    {
        return FacebookUploadSession::facebookLikePageUrl();
    }
    // The feed post's parameters.
    [[nodiscard]] QVariantMap facebookStreamParams() const
    {
        return m_facebookSession->facebookStreamParams();
    }

  protected:
    // The steps of the online targets, which a subclass may replace; the upload sessions go
    // through these too.
    virtual void showFacebookUpload() { m_facebookSession->showFacebookUpload(); }
    virtual void showYouTubeUpload() { m_youtubeSession->showYouTubeUpload(); }
    virtual void justShowYouTubeFinished() { m_youtubeSession->justShowYouTubeFinished(); }
    // The video service's result view goes before the feed post.
    virtual void removeYouTubeUploadFinished() { m_youtubeSession->removeYouTubeUploadFinished(); }
    virtual void facebookStreamPublish() { m_facebookSession->facebookStreamPublish(); }
    virtual void startFacebookUploadLimitCheck() { facebookCheckUserVideoLimit(); }
    // After an upload: the progress panel goes and the result follows, by share type.
    virtual void hideFacebookBackground() { m_facebookSession->hideFacebookBackground(); }
    virtual void facebookLogoutAndLoginAgain() { m_facebookSession->facebookLogoutAndLoginAgain(); }
    virtual void openFacebookLikePage() { m_facebookSession->openFacebookLikePage(); }
    virtual void openYouTubeAccountLinking();

    // Shows an alert whose answer goes to alertViewClickedButtonAtIndex().
    platform::AlertView* showAlert(int tag, const QString& title, const QString& message,
                                   const QString& cancel, const QStringList& others = {});
    void showShareMessage(const QString& text, void (ShareMainView::*action)());
    [[nodiscard]] QWidget* panel() const { return m_panel; }

  private:
    // The sessions read and write the share's values through the accessors above; they reach in
    // only for what the screen shows for them (its alerts, messages, rate prompt and conversion
    // view), the share session record and the steps a subclass may replace.
    friend class FacebookUploadSession;
    friend class YouTubeUploadSession;

    void convertAndSave();
    void showSavingToPhotos();
    void startConversion();
    void conversionFinished(const ShareMovieExport::Made& made);
    void doneConvertingVideo();
    // What the conversion failure alert says: the room it needs when the disk is full, else
    // what went wrong and where.
    [[nodiscard]] QString conversionFailureText() const;
    void addConvertingView();
    void hideSavingToPhotos();
    void shareImageStart();
    void restoreFromSession(SharingSessionData& session);
    void joinConversion();
    void dismissSelf();
    [[nodiscard]] static SharingSessionData& session();

    // The rate prompt.
    void showUserApplicationRateDialog();

    // The photo album. `saved` is where the album put it, told after the message's own words.
    void saveToPhotos();
    void errorSavingToPhotos(const QString& message);
    void doneSavingToPhotos(const QString& saved = {});
    void librarySaveSuccess();

    // E-mail with the movie or picture attached. `detail` is the error of a failure, or the
    // file a saved mail was written to.
    void showSendMailWithAttachment();
    void presentMail(const platform::MailMessage& message);
    void mailComposeController(platform::MailComposeResult result, const QString& detail);
    void sendMailDismissMailDialog();
    void mailComposeSentOrSaved();

    // The video service's steps, done by its session.
    void shareVideo() { m_youtubeSession->shareVideo(); }
    void uploadVideoFileWithUserName(const QString& username, const QString& password,
                                     const QString& videoPath, const QString& title, const QString& category,
                                     const QString& description, const QString& keywords)
    {
        m_youtubeSession->uploadVideoFileWithUserName(username, password, videoPath, title, category,
                                                      description, keywords);
    }
    void hideUploadProgress() { m_youtubeSession->hideUploadProgress(); }
    void closeUploadToYouTubeViews() { m_youtubeSession->closeUploadToYouTubeViews(); }

    // The social network's steps, done by its session.
    void showFacebookBackground() { m_facebookSession->showFacebookBackground(); }
    void facebookUserDidLogin() { m_facebookSession->facebookUserDidLogin(); }
    void proceedToUploadMedia() { m_facebookSession->proceedToUploadMedia(); }
    void facebookShowUploadView() { m_facebookSession->facebookShowUploadView(); }
    void facebookCheckUserVideoLimit() { m_facebookSession->facebookCheckUserVideoLimit(); }
    void uploadFacebookVideo() { m_facebookSession->uploadFacebookVideo(); }
    // Shown on the panel's bar while it is on screen, 0 to 1.
    void updateFacebookUploadProgress(double progress)
    {
        m_facebookSession->updateFacebookUploadProgress(progress);
    }
    void cancelFacebookUpload() { m_facebookSession->cancelFacebookUpload(); }
    void facebookIsUserFan() { m_facebookSession->facebookIsUserFan(); }
    // `notFan`: the user is not a fan of the maker's page yet.
    void becomeFBPageFan(bool notFan) { m_facebookSession->becomeFBPageFan(notFan); }
    void showDidFinishedUpload() { m_facebookSession->showDidFinishedUpload(); }
    void showFacebookDidFinishUpload() { m_facebookSession->showFacebookDidFinishUpload(); }
    void closeFacebookUploadFinish() { m_facebookSession->closeFacebookUploadFinish(); }
    void showFacebookUploadImageSuccess() { m_facebookSession->showFacebookUploadImageSuccess(); }
    void facebookUploadImageSuccess() { m_facebookSession->facebookUploadImageSuccess(); }
    // Whether the fan check can run: the grid's like link says so.
    [[nodiscard]] static bool isFacebookApplicationInstalled()
    {
        return FacebookUploadSession::isFacebookApplicationInstalled();
    }

    // The comment form's buttons.
    void uploadVideoToFacebook() override { m_facebookSession->uploadVideoToFacebook(); }
    void closeFacebookUploadView() override { m_facebookSession->closeFacebookUploadView(); }

    // The client's reports.
    void socialDidLogin() override { m_facebookSession->socialDidLogin(); }
    void socialDidNotLogin(const platform::SocialError& why) override
    {
        m_facebookSession->socialDidNotLogin(why);
    }
    void requestProgress(const platform::SocialCall& call, qint64 written, qint64 expected) override
    {
        m_facebookSession->requestProgress(call, written, expected);
    }
    void requestLoaded(const platform::SocialCall& call, const QVariant& result) override
    {
        m_facebookSession->requestLoaded(call, result);
    }
    void requestFailed(const platform::SocialCall& call, const platform::SocialError& error) override
    {
        m_facebookSession->requestFailed(call, error);
    }
    void dialogCompleted(const platform::SocialCall&) override { m_facebookSession->dialogCompleted(); }
    void dialogNotCompleted(const platform::SocialCall&) override { m_facebookSession->dialogNotCompleted(); }
    void dialogFailed(const platform::SocialCall&, const platform::SocialError& error) override
    {
        m_facebookSession->dialogFailed(error);
    }

    ShareMainViewDelegate* m_delegate = nullptr;
    QString m_videoPath;
    QString m_imagePath;
    QString m_youtubeVideoUrl;
    QString m_youtubeVideoSwfUrl;
    QString m_youtubeVideoThumbUrl;
    QString m_facebookVideoUrl;
    QString m_ytTitle;
    QString m_ytDescription;
    ShareType m_shareType = ShareTypeNone;
    bool m_isSingleSignOn = false;
    bool m_convertingViewShown = false;
    bool m_closed = false;
    QPointer<QWidget> m_panel;
    QPointer<ConvertingVideoView> m_convertingVideoView;
    platform::MailMessage m_pendingMail;
    platform::SocialClient* m_facebook = nullptr;
    // The conversion runs alone on a thread of its own.
    platform::BackgroundTasks m_conversion{1};
    // Held from the conversion's start until its end reaches the main thread.
    std::unique_ptr<platform::BackgroundWork::Token> m_conversionWork;
    // Why the last conversion made no movie, when it said.
    std::optional<ShareMovieExport::Failure> m_conversionFailure;
    std::unique_ptr<FacebookUploadSession> m_facebookSession;
    std::unique_ptr<YouTubeUploadSession> m_youtubeSession;
};
