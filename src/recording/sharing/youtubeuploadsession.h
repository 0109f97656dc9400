#pragma once

#include "platform/social/videoserviceclient.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkReply;
class ShareMainView;
class YouTubeUpload;
class YouTubeUploadFinished;
class YouTubeUploadProgress;

// One share's way through the video service: the form, the upload with its progress and
// stop, the uploaded entry's addresses, the registration with the maker's host and the result
// view. It owns the service's panels on the share screen, keeps the running upload so that it
// can be stopped, and hands the uploaded video's addresses to the screen, which keeps them
// for the feed post and the link mail. The steps the screen lets its subclasses replace are
// reached through the screen. Main thread only; lives as long as its screen.
class YouTubeUploadSession : public QObject
{
  public:
    explicit YouTubeUploadSession(ShareMainView& screen);
    // A running upload reports to no one: it is stopped rather than left to finish.
    ~YouTubeUploadSession() override;

    [[nodiscard]] YouTubeUpload* youtubeupload() const;
    [[nodiscard]] YouTubeUploadProgress* youTubeUploadProgress() const;
    [[nodiscard]] YouTubeUploadFinished* uploadYouTubeFinished() const;

    void showYouTubeUpload();
    void closeYouTubeUpload();
    void showYouTubeUploadProgress();
    void shareVideo();
    void uploadVideoFileWithUserName(const QString& username, const QString& password,
                                     const QString& videoPath, const QString& title, const QString& category,
                                     const QString& description, const QString& keywords);
    void stopUploadClicked();
    void hideUploadProgress();
    void closeUploadToYouTubeOnErrorView();
    void closeUploadToYouTubeViews();
    void justShowYouTubeFinished();
    void closeUploadYouTubeFinished();
    void removeYouTubeUploadFinished();

    // The text between the first `start` and the next `end` after it (ignoring case), without
    // the quote that follows `start` and the one before `end`; null when either is missing or
    // nothing lies between the quotes.
    [[nodiscard]] static QString getSubstring(const QString& start, const QString& end,
                                              const QString& content);

  private:
    void youTubeUploadProgress(qint64 delivered, qint64 total);
    void youTubeUploadFinished(const platform::VideoUploadResult& result);
    void youTubeUploadFailed(const platform::VideoUploadResult& result);
    void youTubeEntryFetched(const QByteArray& entry);
    void stopSelfLinkFetch();
    void cancelUpload();

    ShareMainView& m_screen;
    QPointer<YouTubeUpload> m_youtubeupload;
    QPointer<YouTubeUploadProgress> m_youTubeUploadProgress;
    QPointer<YouTubeUploadFinished> m_uploadYouTubeFinished;
    QString m_ytUsername;
    QString m_ytPassword;
    quint64 m_uploadTicket = platform::VideoServiceClient::kNoTicket;
    // The uploaded entry as the service gave it, for the registration.
    QString m_uploadedEntryXml;
    QPointer<QNetworkReply> m_selfLinkFetch;
};
