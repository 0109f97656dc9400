#pragma once

#include "platform/foundation/result.h"
#include "platform/social/socialclient.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

class FacebookBeforeUploadView;
class FacebookUpload;
class FacebookUploadFinished;
class ShareMainView;

// One share's way through the social network: the login (and a second one after a dropped
// session), the comment form, the upload-limit check, the upload of the movie or the postcard
// with its progress panel, the result view, the offer to become a fan of the maker's page, and
// the feed post of a video-service link. It owns the network's panels on the share screen and
// tells the screen what else to show: its alerts, its messages, the rate prompt, the way back.
//
// The screen receives the client's reports and hands them on; the steps the screen lets its
// subclasses replace are reached through the screen, so that the session goes the same way.
// Main thread only; lives as long as its screen.
class FacebookUploadSession : public QObject
{
  public:
    explicit FacebookUploadSession(ShareMainView& screen);
    ~FacebookUploadSession() override;

    [[nodiscard]] FacebookUpload* facebookBackground() const { return m_facebookBackground; }
    [[nodiscard]] FacebookBeforeUploadView* facebookBeforeUploadView() const
    {
        return m_facebookBeforeUploadView;
    }
    [[nodiscard]] FacebookUploadFinished* facebookUploadFinished() const { return m_facebookUploadFinished; }

    // --- panels
    void showFacebookUpload();
    void showFacebookBackground();
    void removeFacebookBackground();

    // --- login
    void facebookLogin();
    void socialDidLogin();
    // A login this share waits for did not complete: the alert that says why, whose answer
    // calls leaveFailedLogin(). Nothing when no login is awaited.
    void socialDidNotLogin(const platform::SocialError& why);
    // Back to where the network was chosen: the video service's result for its link, the
    // share menu otherwise, with the movie kept for another target.
    void leaveFailedLogin();
    void facebookUserDidLogin();
    void facebookLogoutAndLoginAgain();
    // The login receiver the screen took for a retry goes back; the client forgets the screen.
    void handBackLoginReceiver();

    // --- the comment form and the upload
    void proceedToUploadMedia();
    void facebookShowUploadView();
    void closeFacebookUploadView();
    void uploadVideoToFacebook();
    void facebookCheckUserVideoLimit();
    void uploadFacebookVideo();
    void updateFacebookUploadProgress(double progress);
    void cancelFacebookUpload();

    // --- the client's reports
    void requestProgress(const platform::SocialCall& call, qint64 written, qint64 expected);
    void requestLoaded(const platform::SocialCall& call, const QVariant& result);
    void requestFailed(const platform::SocialCall& call, const platform::SocialError& error);
    void dialogCompleted();
    void dialogNotCompleted();
    void dialogFailed(const platform::SocialError& error);

    // --- after the upload
    void hideFacebookBackground();
    void facebookIsUserFan();
    void becomeFBPageFan(bool notFan);
    void showDidFinishedUpload();
    void showFacebookDidFinishUpload();
    void closeFacebookUploadFinish();
    void showFacebookUploadImageSuccess();
    void facebookUploadImageSuccess();
    void openFacebookLikePage();
    [[nodiscard]] static bool isFacebookApplicationInstalled();
    [[nodiscard]] static QString facebookLikePageUrl();

    // --- the feed post
    void shareToFacebook();
    [[nodiscard]] QVariantMap facebookStreamParams() const;
    void facebookStreamPublish();

  private:
    void facebookDidLogin();
    // The login is no longer waited for; its panels go.
    void endLoginWait();
    void removeFacebookForm();
    void showFacebookProgress(const QString& label, double progress);
    void facebookUploadLimitLoaded(const QVariant& answer);
    [[nodiscard]] platform::Result<QVariantMap> facebookUploadParams() const;
    void forgetExpiredSession();
    [[nodiscard]] platform::SocialClient* client() const;

    ShareMainView& m_screen;
    QPointer<FacebookBeforeUploadView> m_facebookBeforeUploadView;
    QPointer<FacebookUpload> m_facebookBackground;
    QPointer<FacebookUploadFinished> m_facebookUploadFinished;
    // The comment the user typed in the form; a cancelled upload starts again without it.
    QString m_fbDescription;
    // The login receiver before the screen took it for a retry; it gets it back on closing.
    platform::SocialReceiver* m_loginReceiverBefore = nullptr;
    bool m_tookLoginReceiver = false;
    int m_dialogReloads = 0;
    // The client was asked for a login whose outcome has not come yet.
    bool m_awaitingLogin = false;
};
