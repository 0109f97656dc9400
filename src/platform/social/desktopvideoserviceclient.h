#pragma once

#include "platform/social/videoserviceclient.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <memory>

class QNetworkReply;

namespace platform {

// The video service over HTTP, at a configurable host. An upload signs in with the user's
// credentials first ("POST /accounts/login": user, password and developer key; the answer's
// "Auth=" line is the token), then sends the entry and the movie in one multipart/related
// request to the upload address with the token, the developer key and the slug. A service
// failure answers with an error document whose first <code> is the service's error code.
class DesktopVideoServiceClient : public QObject, public VideoServiceClient
{
    Q_OBJECT

  public:
    DesktopVideoServiceClient();
    ~DesktopVideoServiceClient() override;

    // "host:port" (or a full "http://host:port" address) of the service; set by the program's
    // options before the first upload.
    static void setHost(const QString& host);
    [[nodiscard]] static QString host();

    void setUserCredentials(const QString& user, const QString& password) override;
    void setDeveloperKey(const QString& key) override { m_developerKey = key; }
    void setServiceShouldFollowNextLinks(bool follow) override { m_followNextLinks = follow; }
    void setIsServiceRetryEnabled(bool retry) override { m_retry = retry; }
    [[nodiscard]] QUrl uploadUrlForUser(const QString& user) const override;
    [[nodiscard]] Ticket insertEntry(const VideoUploadEntry& entry, const QUrl& uploadUrl, Progress progress,
                                     Completion completion) override;
    void cancel(Ticket ticket) override;

    // The entry document sent with the movie.
    [[nodiscard]] static QByteArray entryDocument(const VideoUploadEntry& entry);

  private:
    struct Upload;
    void signIn(Ticket ticket);
    void signedIn(Ticket ticket, QNetworkReply* reply);
    void send(Ticket ticket);
    void sent(Ticket ticket, QNetworkReply* reply);
    void finish(Ticket ticket, const VideoUploadResult& result);
    [[nodiscard]] static VideoUploadResult failureOf(QNetworkReply* reply, const QByteArray& body);

    QString m_user;
    QString m_password;
    QString m_developerKey;
    bool m_followNextLinks = false;
    bool m_retry = false;
    Ticket m_nextTicket = 1;
    QHash<Ticket, std::shared_ptr<Upload>> m_uploads;
};

} // namespace platform
