#pragma once

#include "platform/foundation/backgroundtasks.h"
#include "platform/foundation/folderwatch.h"

#include <QHash>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QSemaphore>
#include <QSet>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <vector>

// Frame pictures kept for showing them again without reading their files. The stage's frames
// are full pictures of the stage that differ from each other in a small part (an anchor's
// eyes, a hand), so a frame is kept decoded as the rectangle in which it differs from a
// reference picture of the same size, and the reference once: the whole idle loop costs a
// few megabytes instead of hundreds. A small picture like none of the references (a clip on
// the TV, the user's own video) changes all over from frame to frame: it is kept as its
// file's bytes, a thirtieth of its pixels, and decoded again when it shows (a fraction of a
// millisecond), the last few decoded kept in a small window, so a clip of any length costs a
// few decoded pictures; the frames due next that are not kept yet are read and decoded ahead
// on a background thread, so no showing waits for a file. A clip frame that differs from the
// frame shown before it in a part only (a still background, a logo) also keeps that part,
// decoded, and is built from that frame's picture when it follows it again. A picture given back is the
// decoded one, pixel for pixel. The kept bytes stay under a limit, the frame shown longest ago leaving first;
// a frame file that changed on disk since it was read is read again: the folders frames are read from are
// watched for changes, and a kept frame's file is looked at again only after a change there (at every
// showing where the folder cannot be watched). Main thread only (checked where checks are on).
class FrameStore
{
  public:
    using Decoder = std::function<QImage(const QByteArray& file)>;

    // `decode` decodes a frame file's bytes (a null image when it cannot); it must be safe to
    // call from a background thread.
    FrameStore(qint64 maxBytes, Decoder decode);
    // Waits for a prefetch under way to stop.
    ~FrameStore();
    FrameStore(const FrameStore&) = delete;
    FrameStore& operator=(const FrameStore&) = delete;

    // A frame's picture, and what is known of it: it equals the picture whose cache key is
    // `base` everywhere outside `differsIn` (`base` 0: nothing is known). The base of a frame
    // kept as a patch is its reference; that of a clip's frame shown right after the frame
    // before it, once learnt, is that frame's picture.
    struct Frame
    {
        QImage image;
        qint64 base = 0;
        QRect differsIn;
        bool clip = false; // a clip's frame: the ones after it may be fetched ahead
    };

    // The picture of the frame file at `path`: kept, or decoded now (and kept when it fits).
    [[nodiscard]] Frame frame(const QString& path);
    [[nodiscard]] QImage image(const QString& path) { return frame(path).image; }
    void clear();
    // Decodes the frames of `paths` not kept yet on a background thread, one after the other,
    // and keeps each on the main thread when it is ready: frames about to loop for a long
    // time cost nothing when they first show. A frame fetched ahead is kept only in free room:
    // it pushes out nothing that was shown. A clip's frames are read and kept as their bytes.
    void prefetch(const QStringList& paths);
    // The frames of `paths` are due next, in that order: those not kept yet are read and
    // decoded on the background thread, a clip's into the window of decoded pictures, so that
    // their showing reads no file. Kept frames need nothing.
    void lookAhead(const QStringList& paths);

    [[nodiscard]] qint64 maxBytes() const { return m_maxBytes; }
    // Bytes held: every patch, every reference picture once, the files of clip frames and
    // the clip pictures in the window.
    [[nodiscard]] qint64 currentBytes() const { return m_bytes + m_windowBytes; }
    [[nodiscard]] int count() const { return int(m_entries.size()); }
    [[nodiscard]] int referenceCount() const { return int(m_references.size()); }
    // Frames read from their files on the main thread so far (misses: their showing waited
    // for the file), for measuring.
    [[nodiscard]] int decodes() const { return m_decodes; }
    // Clip pictures decoded from their kept files for a showing.
    [[nodiscard]] int clipDecodes() const { return m_clipDecodes; }
    // Times a kept frame's file was looked at for a showing, for measuring.
    [[nodiscard]] int fileChecks() const { return m_fileChecks; }
    // Frames decoded ahead that reached the store, kept or not.
    [[nodiscard]] int fetchedAhead() const { return m_fetchedAhead; }
    // Frames asked for ahead and not handed over yet.
    [[nodiscard]] int fetching() const { return int(m_fetching.size()); }
    // Clip pictures decoded now: shown lately or due.
    [[nodiscard]] int decodedClipFrames() const { return int(m_window.size()); }

  private:
    struct Reference
    {
        QImage image;
        int users = 0;
    };
    // Which file a frame was read from: a file replaced or rewritten gives another stamp.
    struct FileStamp
    {
        bool valid = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 seconds = 0;
        qint64 nanoseconds = 0;
        static FileStamp of(const QString& path);
        bool operator==(const FileStamp&) const = default;
    };
    // How a clip's frame differs from the frame shown before it: it is built from that
    // frame's picture without decoding, when it shows after it again.
    struct Step
    {
        QString after;
        FileStamp afterStamp;
        QRect rect;   // where the two differ
        QImage patch; // this frame's pixels there
        // Whether it starts from the frame file at `path` as it was when read with `stamp`.
        [[nodiscard]] bool startsFrom(const QString& path, const FileStamp& stamp) const
        {
            return after == path && afterStamp == stamp;
        }
    };
    struct Entry
    {
        std::shared_ptr<Reference> reference; // none: a clip's frame, kept as `file`
        QRect rect;                           // where the frame differs from its reference
        QImage patch;                         // the frame's pixels in `rect`
        QByteArray file;                      // a clip frame's file
        FileStamp stamp;
        QString folder;           // the file's
        bool unchanged = false;   // its file is as `stamp` says, as long as its folder tells no change
        std::optional<Step> step; // a clip frame's, once learnt
        std::list<QString>::iterator recency;
        [[nodiscard]] qint64 cost() const
        {
            return patch.sizeInBytes() + file.size() + (step ? step->patch.sizeInBytes() : 0);
        }
    };
    // A clip frame's picture, decoded ahead or for a showing.
    struct Decoded
    {
        QString path;
        FileStamp stamp;
        QImage image;
    };
    // A frame not kept yet, read and decoded on the background thread.
    struct Fetch
    {
        QString path;
        bool ahead = false; // due soon: its picture goes to the window
    };

    // Pictures of one reference which frames on it are built in: one the screen does not hold
    // any more is changed in place, back to the reference where the frame before differed and
    // to the new frame where it differs. Two views showing frames of one reference at once
    // each hold one picture, so there are a few.
    struct Workspace
    {
        std::shared_ptr<Reference> reference;
        std::vector<QImage> pictures;
        std::vector<QRect> differsIn;
    };

    // Where a frame finds its room: by pushing out the frames shown longest ago, or in what
    // is free.
    enum class Room {
        MadeByEvicting,
        Free,
    };
    // Whether the frame was kept as a clip frame (its file).
    bool keep(const QString& path, const QByteArray& file, const QImage& image, const FileStamp& stamp,
              Room room = Room::MadeByEvicting);
    void fetch(const QList<Fetch>& jobs);
    void fetched(const Fetch& job, const QByteArray& file, const QImage& image, const FileStamp& stamp);
    [[nodiscard]] QImage clipPicture(const QString& path, const Entry& entry);
    // A clip frame's picture as shown: what is known of it, and what it teaches.
    [[nodiscard]] Frame shownClip(const QString& path, Entry& entry, const QImage& image);
    // A clip picture given out or fetched.
    struct Shown
    {
        QString path;
        FileStamp stamp;
        QImage image;
    };
    // Whether `entry`'s step starts from `before`'s picture.
    [[nodiscard]] static bool follows(const Entry& entry, const Shown& before);
    [[nodiscard]] static bool canStep(const Shown& before, const QString& path, const QImage& image);
    [[nodiscard]] QImage builtOn(const Shown& before, const Step& step);
    void learnStep(Entry& entry, const QImage& image, const Shown& before);
    void putInWindow(const QString& path, const FileStamp& stamp, const QImage& image);
    void forgetDecoded(const QString& path);
    [[nodiscard]] Frame rebuild(const Entry& entry);
    [[nodiscard]] Workspace& workspaceFor(const std::shared_ptr<Reference>& reference);
    void drop(QHash<QString, Entry>::iterator it);
    // One user fewer; a reference nobody uses any more is let go.
    void release(const std::shared_ptr<Reference>& reference);
    void evictFor(qint64 bytes);
    // Entries whose folder changed are looked at again at their next showing.
    void noteChangedFiles();
    [[nodiscard]] QString folderOf(const QString& path);

    qint64 m_maxBytes;
    Decoder m_decode;
    QHash<QString, Entry> m_entries;
    std::list<QString> m_recency; // most recently shown first
    std::vector<std::shared_ptr<Reference>> m_references;
    std::list<Workspace> m_workspaces; // most recently used first
    std::list<Decoded> m_window;       // most recently shown or decoded first
    qint64 m_windowBytes = 0;
    Shown m_lastClip;       // the clip picture given out last
    Shown m_lastFetched;    // the clip picture fetched last, while fetching
    qint64 m_stepBytes = 0; // of m_bytes, the steps
    // Shared with the background decoding: prefetched frames reach the store only while it
    // lives, one at a time.
    struct Prefetch
    {
        std::atomic<bool> alive{true};
        QSemaphore handedOver{1};
    };
    std::shared_ptr<Prefetch> m_prefetch = std::make_shared<Prefetch>();
    std::unique_ptr<platform::BackgroundTasks> m_prefetcher;
    QSet<QString> m_fetching; // asked for ahead and not handed over yet
    qint64 m_bytes = 0;
    platform::FolderWatch m_watch; // the folders of kept frames
    QSet<QString> m_folderNames;
    int m_decodes = 0;
    int m_fileChecks = 0;
    int m_clipDecodes = 0;
    int m_fetchedAhead = 0;
};
