#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

// Unpacks one zip archive into a destination folder on a background thread, then deletes the
// archive. Start, progress, completion and failure are posted as notifications whose object is
// the caller's item ("zipArchiveNotification..."); a "ksxcanceldownloadorextract" notification
// sent by that item stops the extraction before the next entry.
//
// An archive is checked before anything is written: every entry name must be a plain relative
// path inside the destination (no "..", no absolute or backslash paths, no empty or "." names,
// not one of the folder's own marker files, no folder needed where a file goes, no name longer
// than the destination's file system takes), and the entry count and total size are capped.
// Symbolic-link entries are skipped.
//
// An archive whose declared sizes would take the disk below FreeSpaceReserve::kReserve is not begun; one
// that runs out of room half way removes the files it wrote.
//
// Failures: code 1 is a file-system failure, a full disk or a folder that cannot be written (the
// archive is kept, the userInfo carries "error" and "stopExtracting"); code 2 is a damaged or
// refused archive, or an entry the file system refuses by its name (the archive is deleted, the
// userInfo is empty): one bad archive never stops the others.
//
// Created with new; the object deletes itself once its thread has ended. Quitting waits a little
// for an extraction under way.
class ExtractZip
{
  public:
    static constexpr const char* kErrorDomain = "com.kestrix.extract";
    static constexpr int kFileSystemError = 1;
    static constexpr int kArchiveError = 2;

    static constexpr std::uint64_t kMaxEntries = 4096;
    static constexpr std::uint64_t kMaxTotalBytes = 256ull * 1024 * 1024;

    ExtractZip(const QString& zipPath, const QString& destPath, const void* item);
    ExtractZip(const ExtractZip&) = delete;
    ExtractZip& operator=(const ExtractZip&) = delete;

    void startExtracting();

    // Whether an archive entry's name may be written under a destination folder.
    [[nodiscard]] static bool isSafeEntryName(const QString& name);

    // Unpacks on the calling thread: 0, or the failure code. Nothing is posted and the archive
    // stays where it is; `cancelled` is asked before each entry, `progress` told after each.
    [[nodiscard]] static int extractArchive(const QString& zipPath, const QString& destPath,
                                            const std::function<bool()>& cancelled = {},
                                            const std::function<void(float)>& progress = {});

  private:
    ~ExtractZip();

    void finish(int code);
    void updateProgress(float progress);

    QString m_inPath;
    QString m_outPath;
    const void* m_item;
    std::atomic<bool> m_cancelAndLock{false};
};
