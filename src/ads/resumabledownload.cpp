#include "resumabledownload.h"

#include "platform/foundation/backgroundtasks.h"
#include "platform/foundation/log.h"
#include "platform/foundation/mainthread.h"
#include "platform/foundation/notificationcenter.h"
#include "platform/services/redirectfollowingreply.h"
#include "platform/services/requestdeadline.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <utility>

namespace {

const QString kCancelNotification = QStringLiteral("ksxcanceldownloadorextract");
const QString kStart = QStringLiteral("resumableDownloadNotificationStart");
const QString kProgress = QStringLiteral("resumableDownloadNotificationProgress");
const QString kDone = QStringLiteral("resumableDownloadNotificationDone");
const QString kFailed = QStringLiteral("resumableDownloadNotificationFailed");

// How long quitting the program waits for a download to put its file away.
constexpr unsigned long kQuitWaitMs = 3000;
// An ending that is no error of ours: the connection failed without a status, or stalled.
constexpr int kTransportError = -1;
// The room ran out while the answer was being written: what was written goes, so that the room
// is there again for the program's own files.
constexpr int kOutOfRoom = -2;
// What the network may hold for us before we have taken it.
constexpr qint64 kReadBufferSize = 256 * 1024;

// A failed request leaves no empty file behind.
void removeIfEmpty(const QString& path)
{
    if (QFileInfo(path).isFile() && QFileInfo(path).size() == 0) {
        QFile::remove(path);
    }
}

// The first byte of a "bytes S-E/T" answer, or nullopt when it cannot be read.
std::optional<qint64> contentRangeStart(const QByteArray& header)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^\s*bytes\s+(\d{1,18})-(\d{1,18})/(\d{1,18}|\*)\s*$)"));
    const auto match = form.match(QString::fromLatin1(header));
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return match.captured(1).toLongLong();
}

} // namespace

namespace {
std::atomic<int> unfinished{0};
} // namespace

ResumableDownload::ResumableDownload(const QString& path, const void* item) : m_path(path), m_item(item)
{
    ++unfinished;
}

int ResumableDownload::unfinishedCount()
{
    return unfinished.load();
}

ResumableDownload::~ResumableDownload()
{
    --unfinished;
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

bool ResumableDownload::isFetchable(const QString& address)
{
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void ResumableDownload::startDownloading(const QString& url)
{
    auto& center = platform::NotificationCenter::defaultCenter();
    center.post(kStart, m_item, m_item);
    center.addObserver(
        this, kCancelNotification, [this](const platform::Notification&) { m_cancelAndLock = true; }, m_item);
    // The main thread made the object and lets it go, with its thread, once the download is
    // over. The download closes its own file; quitting only asks it to stop and waits a little.
    platform::BackgroundTasks::startReleasing([this, url] { download(url); }, [this] { delete this; },
                                              int(kQuitWaitMs),
                                              [this] {
                                                  m_quitting = true;
                                                  abortTransfer();
                                              });
}

void ResumableDownload::abortTransfer()
{
    std::scoped_lock lock(m_loopMutex);
    if (m_loop) {
        // Aborting the reply from here would close it under its own handlers, which then read a
        // closed device; the loop's end leaves the reply to the download.
        QMetaObject::invokeMethod(m_loop, &QEventLoop::quit, Qt::QueuedConnection);
    }
}

void ResumableDownload::download(const QString& url)
{
    auto& center = platform::NotificationCenter::defaultCenter();
    if (!isFetchable(url)) {
        platform::logWarning(QStringLiteral("Download refused, not an http address: %1").arg(url.left(200)));
        center.post(kFailed, m_item, m_item);
        return;
    }
    QFile file(m_path);
    if (!file.exists() && !file.open(QIODevice::WriteOnly)) {
        center.post(kFailed, m_item, m_item);
        return;
    }
    file.close();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        QFile::remove(m_path);
        center.post(kFailed, m_item, m_item);
        return;
    }
    qint64 receivedData = file.size();
    qint64 expectedContentLength = -1;

    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("Range", "bytes=" + QByteArray::number(receivedData) + '-');
    // The length check counts the bytes as sent; a decoded body would never match it.
    request.setRawHeader("Accept-Encoding", "identity");
    // The transfer's own rules, kept on this thread on the program's clock, end a stalled,
    // trickling or endlessly slow answer; the loop below then returns.
    request.setTransferTimeout(int(kStallSeconds * 1000));
    platform::setRequestDeadline(request, kDeadlineSeconds);
    QEventLoop loop;
    QNetworkReply* reply = platform::RedirectFollowingReply::send(request, "GET");
    // Its transfer lives on this thread and ends with this attempt.
    const std::unique_ptr<QNetworkReply> ownedReply(reply);
    // The network takes no more than this ahead of us, whatever the server sends.
    reply->setReadBufferSize(kReadBufferSize);
    {
        std::scoped_lock lock(m_loopMutex);
        m_loop = &loop;
    }
    if (m_quitting) {
        reply->abort();
    }

    std::optional<int> ending; // 0 for success, else the code
    bool decided = false;
    const auto end = [&](int code) {
        if (!ending) {
            ending = code;
        }
        // The transfer is aborted once the loop has returned, outside the reply's own signals.
        loop.quit();
    };

    // The status decides before anything else, the transport's own error included.
    const auto decide = [&]() -> bool {
        if (decided) {
            return true;
        }
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) {
            return false;
        }
        decided = true;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        expectedContentLength = length.isValid() ? length.toLongLong() : -1;
        const int code = status.toInt();
        if (code == 416) {
            end(kBadLength);
            return true;
        }
        if (code != 200 && code != 206) {
            end(kBadStatus);
            return true;
        }
        if (expectedContentLength > kMaxBytes) {
            end(kTooLarge);
            return true;
        }
        if (!FreeSpaceReserve::takes(m_path, std::max<qint64>(expectedContentLength, 0))) {
            end(kNoSpace);
            return true;
        }
        bool restart = code == 200 && receivedData > 0; // the server ignored the Range
        if (code == 206) {
            const auto start = contentRangeStart(reply->rawHeader("Content-Range"));
            if (start && *start == receivedData) {
                if (expectedContentLength >= 0) {
                    expectedContentLength += receivedData;
                }
                if (expectedContentLength > kMaxBytes) {
                    end(kTooLarge);
                    return true;
                }
            } else if (start && *start == 0) {
                restart = true;
            } else {
                // Appending it would splice two different pieces into one file.
                end(kBadLength);
                return true;
            }
        }
        if (restart && receivedData > 0) {
            if (!file.resize(0)) {
                end(kBadLength);
                return true;
            }
            receivedData = 0;
        }
        return true;
    };

    // Every chunk is read into this one buffer: a large archive costs no allocation per chunk.
    QByteArray chunk(kReadBufferSize, Qt::Uninitialized);
    const auto takeData = [&] {
        if (ending || !decide()) {
            return;
        }
        if (m_cancelAndLock) {
            end(kCancelled);
            return;
        }
        for (qint64 n; !ending && (n = reply->read(chunk.data(), chunk.size())) > 0;) {
            // An answer without a length is only bounded here.
            if (receivedData + n > kMaxBytes) {
                end(kTooLarge);
                return;
            }
            if (!FreeSpaceReserve::takes(m_path, n)) {
                end(kOutOfRoom);
                return;
            }
            receivedData += n;
            center.post(kProgress, m_item, m_item,
                        {{QStringLiteral("progress"),
                          static_cast<float>(receivedData) / static_cast<float>(expectedContentLength)}});
            if (file.write(chunk.constData(), n) != n) {
                end(kOutOfRoom);
            }
        }
    };

    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        if (!ending) {
            decide();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, takeData);
    QObject::connect(reply, &QNetworkReply::finished, reply, [&] {
        if (ending) {
            loop.quit();
            return;
        }
        if (!decide()) {
            end(kTransportError);
            return;
        }
        takeData();
        if (ending) {
            return;
        }
        // Cut off in the middle: what arrived stays for the next attempt. The network does not
        // always report a dropped connection as an error, so a body that ended short counts as
        // one too.
        if (reply->error() != QNetworkReply::NoError ||
            (expectedContentLength >= 0 && receivedData < expectedContentLength)) {
            end(kTransportError);
        } else if (expectedContentLength >= 0 && receivedData != expectedContentLength) {
            end(kBadLength);
        } else if (m_cancelAndLock) {
            end(kCancelled);
        } else {
            end(0);
        }
    });
    if (!reply->isFinished()) {
        loop.exec();
    }
    {
        std::scoped_lock lock(m_loopMutex);
        m_loop = nullptr;
    }
    QObject::disconnect(reply, nullptr, nullptr, nullptr);
    if (!reply->isFinished()) {
        reply->abort();
    }

    const bool flushed = file.flush();
    file.close();
    if (m_quitting && (!ending || *ending != 0)) {
        removeIfEmpty(m_path);
        return; // the program is ending: the partial file stays for next time
    }
    const int code = !ending ? kTransportError : (*ending == 0 && !flushed ? kOutOfRoom : *ending);
    if (code == 0) {
        center.post(kDone, m_item, m_item);
        return;
    }
    if (code == kNoSpace || code == kOutOfRoom) {
        if (code == kOutOfRoom) {
            QFile::remove(m_path);
        } else {
            removeIfEmpty(m_path);
        }
        center.post(kFailed, m_item, m_item,
                    {{QStringLiteral("error"),
                      QCoreApplication::translate("ResumableDownload", "No free space left on device.")}});
        return;
    }
    if (code == kTooLarge) {
        platform::logWarning(
            QStringLiteral("Download refused, longer than %1 bytes: %2").arg(kMaxBytes).arg(url.left(200)));
    }
    if (code != kTransportError) {
        QFile::remove(m_path);
    } else {
        removeIfEmpty(m_path);
    }
    if (code != kCancelled) {
        center.post(kFailed, m_item, m_item);
    }
}
