#pragma once

#include "ads/freespacereserve.h"

#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

class QEventLoop;

// Fetches one URL into one file on a thread of its own. A file left by an interrupted attempt is
// continued: every request asks for "bytes=N-" from the file's current length, and a partial
// answer is appended only when it starts exactly there. Start, progress, completion and failure
// are posted as notifications whose object is the caller's item
// ("resumableDownloadNotification..."); a "ksxcanceldownloadorextract" notification sent by that
// item stops the download at its next chunk.
//
// A download is bounded whether or not the server announces a length: it never grows past
// kMaxBytes, never takes the file system below kFreeSpaceReserve (so that the program can still
// save its settings), and is given up like every transfer of the program, on the program's clock
// though it moves on a thread of its own: when nothing arrives for kStallSeconds, when it moves
// fewer than 1024 bytes a second for 30 s (a trickle), and when it is not done within
// kDeadlineSeconds, however steady its pace (what arrived is kept and resumed next time).
// Only http and https addresses are fetched.
//
// Failures (the file is kept where a later attempt can resume it):
//   1  less free space than the answer's length                        kept; userInfo "error"
//      the reserve reached or writing failed while receiving           deleted; userInfo "error"
//   2  416, a length that does not add up, a partial answer from elsewhere   deleted
//   3  the file could not be created, or the address is not http(s)   deleted
//   4  cancelled                                                      deleted, nothing posted
//   5  any status but 200, 206 and 416                                deleted
//   6  longer than kMaxBytes, announced or received                   deleted
//   a transport failure without a status, or a stall                   kept
// A failure never leaves an empty file behind.
//
// "Done" is posted only once the file is flushed and closed. Created with new on the main thread;
// the object deletes itself once its thread has ended.
class ResumableDownload
{
  public:
    static constexpr const char* kErrorDomain = "com.kestrix.resumabledownload";
    enum Code {
        kNoSpace = 1,
        kBadLength = 2,
        kCannotCreate = 3,
        kCancelled = 4,
        kBadStatus = 5,
        kTooLarge = 6
    };

    // A clip archive is a few megabytes; anything this long is not one.
    static constexpr qint64 kMaxBytes = 64ll * 1024 * 1024;
    static constexpr qint64 kFreeSpaceReserve = FreeSpaceReserve::kReserve;
    static constexpr double kStallSeconds = 30.0;
    // One attempt at a clip archive of a few megabytes; a slower one goes on at the next attempt.
    static constexpr double kDeadlineSeconds = 300.0;

    using FreeSpaceProbe = FreeSpaceReserve::Probe;

    ResumableDownload(const QString& path, const void* item);
    ResumableDownload(const ResumableDownload&) = delete;
    ResumableDownload& operator=(const ResumableDownload&) = delete;

    void startDownloading(const QString& url);

    // Whether an address is one a download is made from: http or https, with a host.
    [[nodiscard]] static bool isFetchable(const QString& url);
    // Downloads started and not let go of yet (a download lets itself go on the main thread
    // after its transfer ended).
    [[nodiscard]] static int unfinishedCount();

    // Replaces the free-space reading (an empty function restores the real one); see FreeSpaceReserve.
    static void setFreeSpaceProbe(FreeSpaceProbe probe) { FreeSpaceReserve::setProbe(std::move(probe)); }

  private:
    ~ResumableDownload();

    // Runs on the download thread until the transfer has ended.
    void download(const QString& url);
    // Stops the transfer from the main thread: the download thread's loop returns, and the
    // download ends the reply there, once, with none of its handlers left to read it.
    void abortTransfer();

    QString m_path;
    const void* m_item;
    std::atomic<bool> m_cancelAndLock{false};
    std::atomic<bool> m_quitting{false};
    std::mutex m_loopMutex;
    QEventLoop* m_loop = nullptr;
};
