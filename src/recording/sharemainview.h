#pragma once

#include "platform/foundation/backgroundwork.h"
#include "platform/media/mailcomposer.h"
#include "platform/media/mailmessage.h"
#include "platform/ui/viewcontroller.h"
#include "recording/sharing/convertingvideoview.h"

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
class ShareMainView : public platform::ViewController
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
    void doneSavingToPhotos();
    void librarySaveSuccess();

    // E-mail: the movie or picture attached, or the link of an uploaded video.
    void showSendMailWithAttachment();
    void showSendMail();
    void mailComposeController(platform::MailComposeResult result, const QString& error);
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
    // The result view's Facebook button: the link goes to the social network.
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

  protected:
    // The steps of the online targets. Until those targets exist here, each says so in the log
    // and goes back to the share menu, so that no choice leads nowhere.
    virtual void showFacebookUpload();
    virtual void showYouTubeUpload();
    virtual void justShowYouTubeFinished();
    virtual void facebookStreamPublish() {}
    virtual void startFacebookUploadLimitCheck() {}
    virtual void hideFacebookBackground() {}
    virtual void facebookLogoutAndLoginAgain() {}
    virtual void openFacebookLikePage() {}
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
