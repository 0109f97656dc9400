#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>

namespace platform {

// One movie for the video service, as its upload entry describes it.
struct VideoUploadEntry
{
    QString title;
    QString description;
    // A term of the service's category scheme ("Film").
    QString category;
    QStringList keywords;
    bool isPrivate = false;
    // The whole file is the entry's data.
    QString filePath;
    QString mimeType;
    // The file name the service is told.
    QString slug;
};

// How an upload ended.
struct VideoUploadResult
{
    bool ok = false;
    // On success: the uploaded entry as received, its own address and its first link's (the
    // watch page).
    QString entryXml;
    QString selfLink;
    QString firstLink;
    // On failure, in the keys the share screen reads: "error" (the service's code, when it gave
    // one), "NSLocalizedDescription" and "NSLocalizedFailureReason".
    QVariantMap errorUserInfo;
};

// The video service's upload client. The program keeps one for the whole process and reuses it
// for every upload; each upload gets a ticket that can cancel it.
//
// Main thread only. Progress and the one completion of an upload come on the main thread, always
// after insertEntry() has returned; a cancelled upload reports nothing more.
class VideoServiceClient
{
  public:
    using Ticket = quint64;
    static constexpr Ticket kNoTicket = 0;
    using Progress = std::function<void(qint64 delivered, qint64 total)>;
    using Completion = std::function<void(const VideoUploadResult& result)>;

    virtual ~VideoServiceClient() = default;

    // Empty credentials make the uploads anonymous.
    virtual void setUserCredentials(const QString& user, const QString& password) = 0;
    virtual void setDeveloperKey(const QString& key) = 0;
    // Feed reads follow the service's "next" links; an upload the service asks to repeat
    // (busy) is sent again.
    virtual void setServiceShouldFollowNextLinks(bool follow) = 0;
    virtual void setIsServiceRetryEnabled(bool retry) = 0;
    // Where a user's uploads go; "default" is the signed-in user.
    [[nodiscard]] virtual QUrl uploadUrlForUser(const QString& user) const = 0;
    [[nodiscard]] virtual Ticket insertEntry(const VideoUploadEntry& entry, const QUrl& uploadUrl,
                                             Progress progress, Completion completion) = 0;
    virtual void cancel(Ticket ticket) = 0;

    // The MIME type for a file name's extension, "video/mp4" when the extension says nothing.
    [[nodiscard]] static QString mimeTypeForFileName(const QString& fileName);

    // The program's client: the one installed through SharedInstance<VideoServiceClient>, else
    // the desktop client.
    static VideoServiceClient& shared();
};

} // namespace platform
