#pragma once

#include <QString>

#include <atomic>
#include <cstdint>

// Unpacks one zip archive into a destination folder on a background thread, then deletes the
// archive. Start, progress, completion and failure are posted as notifications whose object is
// the caller's item ("zipArchiveNotification..."); a "ksxcanceldownloadorextract" notification
// sent by that item stops the extraction before the next entry.
//
// An archive is checked before anything is written: every entry name must be a plain relative
// path inside the destination (no "..", no absolute or backslash paths, no empty or "." names,
// not one of the folder's own marker files, no folder needed where a file goes), and the entry
// count and total size are capped.
// Symbolic-link entries are skipped.
//
// Failures: code 1 is a file-system failure (the archive is kept, the userInfo carries "error"
// and "stopExtracting"); code 2 is a damaged or refused archive (the archive is deleted, the
// userInfo is empty).
//
// Created with new; the object deletes itself once its thread has ended.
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

  private:
    ~ExtractZip();

    struct Outcome
    {
        int code = 0; // 0: ended without failure
    };
    [[nodiscard]] Outcome extract();
    void finish(Outcome outcome);
    void updateProgress(float progress);

    QString m_inPath;
    QString m_outPath;
    const void* m_item;
    std::atomic<bool> m_cancelAndLock{false};
};
