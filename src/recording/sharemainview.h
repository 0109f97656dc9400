#pragma once

#include "platform/foundation/backgroundwork.h"
#include "platform/media/mailcomposer.h"
#include "platform/media/mailmessage.h"
#include "platform/social/socialclient.h"
#include "platform/ui/viewcontroller.h"
#include "recording/sharing/convertingvideoview.h"
#include "recording/sharing/facebookbeforeuploadview.h"
#include "recording/sharing/facebookupload.h"
#include "recording/sharing/facebookuploadfinished.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <thread>

class SharingSessionData;
class ShareMainViewDelegate;
class QNetworkAccessManager;
class QNetworkReply;
class YouTubeUpload;
class YouTubeUploadFinished;
class YouTubeUploadProgress;
namespace platform {
struct VideoUploadResult;
}
class ShareMovieExport;
class ShareMessage;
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
// Main thread only. Once presented, the screen owns itself: it deletes itself when it closes.
class ShareMainView : public platform::ViewController,
                      public platform::SocialReceiver,
                      public FacebookBeforeUploadViewDelegate
{
    Q_OBJECT

  public:
    enum ShareType {
        ShareTypeYouTubeVideo = 1,
        ShareTypeFacebookVideo = 2,
        ShareTypeEmailVideo = 3,
        ShareTypeSaveVideo = 4,
        ShareTypeFacebookImage = 5,
        ShareTypeEmailImage = 6,
        ShareTypeSaveImage = 7,
        ShareTypeSingleSignOnResume = 8,
        ShareTypeYouTubeLinkToFacebook = 9,
    };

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
    };

    // The movie path comes from the recording's export.
    explicit ShareMainView(QObject* parent = nullptr);
    ~ShareMainView() override;

    void setShareType(int type) { m_shareType = type; }
    [[nodiscard]] int shareType() const { return m_shareType; }
    void setDelegate(ShareMainViewDelegate* delegate) { m_delegate = delegate; }
    [[nodiscard]] ShareMainViewDelegate* delegate() const { return m_delegate; }
    [[nodiscard]] QString videoPath() const { return m_videoPath; }
    void setVideoPath(const QString& path) { m_videoPath = path; }
    [[nodiscard]] QString imagePath() const { return m_imagePath; }
    void setImagePath(const QString& path) { m_imagePath = path; }
    [[nodiscard]] QString youtubeVideoUrl() const { return m_youtubeVideoUrl; }
    void setYoutubeVideoUrl(const QString& url) { m_youtubeVideoUrl = url; }
    [[nodiscard]] QString facebookVideoUrl() const { return m_facebookVideoUrl; }
    void setFacebookVideoUrl(const QString& url) { m_facebookVideoUrl = url; }
    [[nodiscard]] QString ytTitle() const { return m_ytTitle; }
    void setYtTitle(const QString& title) { m_ytTitle = title; }
    void setYtDescription(const QString& text) { m_ytDescription = text; }
    void setYoutubeVideoSwfUrl(const QString& url) { m_youtubeVideoSwfUrl = url; }
    void setYoutubeVideoThumbUrl(const QString& url) { m_youtubeVideoThumbUrl = url; }
    [[nodiscard]] QString fbDescription() const { return m_fbDescription; }
    void setFbDescription(const QString& text) { m_fbDescription = text; }
    [[nodiscard]] bool isSingleSignOn() const { return m_isSingleSignOn; }
    [[nodiscard]] bool convertingViewShown() const { return m_convertingViewShown; }
    [[nodiscard]] ConvertingVideoView* convertingVideoView() const { return m_convertingVideoView; }

    // Image mode: the share types 5, 6 and 7.
    [[nodiscard]] bool isShareImageMode() const;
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

    // The rate prompt and its record, "properties.plist" in Documents.
    [[nodiscard]] static bool hasUserRatedApplication();
    static void userWasAskedToRateApplication(bool willRate);
    void showUserApplicationRateDialog();
    // The store's review page for this edition.
    [[nodiscard]] static QString reviewPageUrl();

    // "ShareMenuCompleted" with the target.
    void logSharedEvent(const QString& target);

    // The one handler of the screen's alerts, by identifier and button (0 is the cancel button).
    void alertViewClickedButtonAtIndex(int tag, int buttonIndex);

    // The photo album.
    void saveToPhotos();
    void errorSavingToPhotos(const QString& message);
    // `saved` is where the album put it, told after the message's own words.
    void doneSavingToPhotos(const QString& saved = {});
    void librarySaveSuccess();

    // E-mail: the movie or picture attached, or the link of an uploaded video.
    void showSendMailWithAttachment();
    void showSendMail();
    // `detail` is the error of a failure, or the file a saved mail was written to.
    void mailComposeController(platform::MailComposeResult result, const QString& detail);
    void mailComposeSentOrSaved();

    // The video service: the form, the upload with its progress and stop, the result view.
    void closeYouTubeUpload();
    void showYouTubeUploadProgress();
    void shareVideo();
    void uploadVideoFileWithUserName(const QString& username, const QString& password, const QString& videoPath,
                                     const QString& title, const QString& category, const QString& description,
                                     const QString& keywords);
    void stopUploadClicked();
    void hideUploadProgress();
    void closeUploadToYouTubeOnErrorView();
    void closeUploadToYouTubeViews();
    void closeUploadYouTubeFinished();
    // The result view's Facebook button: the link goes to the social network's feed after a
    // login.
    virtual void shareToFacebook();
    [[nodiscard]] YouTubeUpload* youtubeupload() const;
    [[nodiscard]] YouTubeUploadProgress* youTubeUploadProgress() const;
    [[nodiscard]] YouTubeUploadFinished* uploadYouTubeFinished() const;
    [[nodiscard]] QString youtubeVideoSwfUrl() const { return m_youtubeVideoSwfUrl; }
    [[nodiscard]] QString youtubeVideoThumbUrl() const { return m_youtubeVideoThumbUrl; }
    [[nodiscard]] QString ytDescription() const { return m_ytDescription; }
    // The text between the first `start` and the next `end` after it (ignoring case), without
    // the quote that follows `start` and the one before `end`; null when either is missing or
    // nothing lies between the quotes.
    [[nodiscard]] static QString getSubstring(const QString& start, const QString& end, const QString& content);

    // --- the social network
    // The login object; by default the program's client.
    void setFacebook(platform::SocialClient* facebook) { m_facebook = facebook; }
    [[nodiscard]] platform::SocialClient* facebook() const { return m_facebook; }
    // The login, then the comment form (a movie) or the feed post (a video-service link).
    void facebookLogin();
    // The progress panel of the social network's requests, and its removal (also what the
    // stage does when a login it received succeeds).
    void showFacebookBackground();
    void removeFacebookBackground();
    [[nodiscard]] FacebookUpload* facebookBackground() const { return m_facebookBackground; }
    [[nodiscard]] FacebookBeforeUploadView* facebookBeforeUploadView() const { return m_facebookBeforeUploadView; }
    [[nodiscard]] FacebookUploadFinished* facebookUploadFinished() const { return m_facebookUploadFinished; }
    void facebookCheckUserVideoLimit();
    void uploadFacebookVideo();
    // Shown on the panel's bar while it is on screen, 0 to 1.
    void updateFacebookUploadProgress(double progress);
    void cancelFacebookUpload();
    void facebookIsUserFan();
    // `notFan`: the user is not a fan of the maker's page yet.
    void becomeFBPageFan(bool notFan);
    void showFacebookDidFinishUpload();
    void closeFacebookUploadFinish();
    // Whether the fan check can run: the grid's like link says so.
    [[nodiscard]] static bool isFacebookApplicationInstalled();
    // The maker's page to like: the grid's link with the page id in its placeholder.
    [[nodiscard]] static QString facebookLikePageUrl();
    // The feed post's parameters.
    [[nodiscard]] QVariantMap facebookStreamParams() const;

    // The comment form's buttons.
    void uploadVideoToFacebook() override;
    void closeFacebookUploadView() override;

    // The client's reports.
    void socialDidLogin() override;
    void socialDidNotLogin(bool cancelled) override;
    void requestProgress(const platform::SocialCall& call, qint64 written, qint64 expected) override;
    void requestLoaded(const platform::SocialCall& call, const QVariant& result) override;
    void requestFailed(const platform::SocialCall& call, const platform::SocialError& error) override;
    void dialogCompleted(const platform::SocialCall& call) override;
    void dialogNotCompleted(const platform::SocialCall& call) override;
    void dialogFailed(const platform::SocialCall& call, const platform::SocialError& error) override;

  protected:
    // The steps of the online targets. Until the video service's exist here, each says so in
    // the log and goes back to the share menu, so that no choice leads nowhere.
    virtual void showFacebookUpload();
    virtual void showYouTubeUpload();
    virtual void justShowYouTubeFinished();
    // The video service's result view goes before the feed post.
    virtual void removeYouTubeUploadFinished();
    virtual void facebookStreamPublish();
    virtual void startFacebookUploadLimitCheck() { facebookCheckUserVideoLimit(); }
    // After an upload: the progress panel goes and the result follows, by share type.
    virtual void hideFacebookBackground();
    virtual void facebookLogoutAndLoginAgain();
    virtual void openFacebookLikePage();
    virtual void openYouTubeAccountLinking();

    // Shows an alert whose answer goes to alertViewClickedButtonAtIndex().
    platform::AlertView* showAlert(int tag, const QString& title, const QString& message, const QString& cancel,
                                   const QStringList& others = {});
    void showShareMessage(const QString& text, void (ShareMainView::*action)());
    [[nodiscard]] QWidget* panel() const { return m_panel; }

  private:
    void convertAndSave();
    void showSavingToPhotos();
    void startConversion();
    void conversionFinished();
    void doneConvertingVideo();
    void addConvertingView();
    void hideSavingToPhotos();
    void shareImageStart();
    void restoreFromSession(SharingSessionData& session);
    void presentMail(const platform::MailMessage& message);
    void sendMailDismissMailDialog();
    void joinConversion();
    void dismissSelf();
    void youTubeUploadProgress(qint64 delivered, qint64 total);
    void youTubeUploadFinished(const platform::VideoUploadResult& result);
    void youTubeUploadFailed(const platform::VideoUploadResult& result);
    void youTubeEntryFetched(const QByteArray& entry);
    void stopSelfLinkFetch();
    [[nodiscard]] static SharingSessionData& session();
    void facebookDidLogin();
    void facebookUserDidLogin();
    void proceedToUploadMedia();
    void facebookShowUploadView();
    void removeFacebookForm();
    void showFacebookProgress(const QString& label, double progress);
    void facebookUploadLimitLoaded(const QVariant& answer);
    [[nodiscard]] QVariantMap facebookUploadParams(QString* error) const;
    void showDidFinishedUpload();
    void showFacebookUploadImageSuccess();
    void facebookUploadImageSuccess();
    void forgetExpiredSession();
    void handBackLoginReceiver();

    ShareMainViewDelegate* m_delegate = nullptr;
    QString m_videoPath;
    QString m_imagePath;
    QString m_youtubeVideoUrl;
    QString m_youtubeVideoSwfUrl;
    QString m_youtubeVideoThumbUrl;
    QString m_facebookVideoUrl;
    QString m_ytTitle;
    QString m_ytDescription;
    int m_shareType = 0;
    bool m_isSingleSignOn = false;
    bool m_convertingViewShown = false;
    bool m_closed = false;
    QPointer<QWidget> m_panel;
    QPointer<ConvertingVideoView> m_convertingVideoView;
    platform::MailMessage m_pendingMail;
    platform::SocialClient* m_facebook = nullptr;
    QString m_fbDescription;
    QPointer<FacebookBeforeUploadView> m_facebookBeforeUploadView;
    QPointer<FacebookUpload> m_facebookBackground;
    QPointer<FacebookUploadFinished> m_facebookUploadFinished;
    // The login receiver before the screen took it for a retry; it gets it back on closing.
    platform::SocialReceiver* m_loginReceiverBefore = nullptr;
    bool m_tookLoginReceiver = false;
    int m_dialogReloads = 0;
    std::thread m_conversion;
    // Held from the conversion's start until its end reaches the main thread.
    std::unique_ptr<platform::BackgroundWork::Token> m_conversionWork;

    QPointer<YouTubeUpload> m_youtubeupload;
    QPointer<YouTubeUploadProgress> m_youTubeUploadProgress;
    QPointer<YouTubeUploadFinished> m_uploadYouTubeFinished;
    QString m_ytUsername;
    QString m_ytPassword;
    quint64 m_uploadTicket = 0;
    // The uploaded entry as the service gave it, for the registration.
    QString m_uploadedEntryXml;
    QNetworkAccessManager* m_network = nullptr;
    QPointer<QNetworkReply> m_selfLinkFetch;
};
