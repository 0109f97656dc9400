#include "engine/framestore.h"

#include "platform/foundation/mainthread.h"
#include "platform/foundation/threadaffinity.h"
#include "platform/ui/imagedifference.h"

#include <QColorSpace>
#include <QCoreApplication>
#include <QFile>
#include <QRegion>

#include <algorithm>
#include <cstring>

#include <sys/stat.h>

namespace {

// A frame that differs from every reference in more than this share of its area becomes a
// reference itself: a patch that large saves little.
constexpr qint64 kMaxPatchShare = 4;
// References are compared with every new frame, so there are few; a frame that matches none
// while all are in use is decoded each time it shows.
constexpr std::size_t kMaxReferences = 8;
// A picture like no reference is a clip's frame, kept as its file, when it takes at most this
// share of the store decoded: a clip's frames are small beside the stage and unlike each
// other; a stage-sized picture like no other becomes a reference instead.
constexpr qint64 kMaxWholeShare = 64;
// Clip pictures decoded at once: the one on screen and those due next, for the clip on the TV
// and one more.
constexpr std::size_t kWindowFrames = 8;
// Workspaces, and pictures in each: enough for the views that show frames at the same time.
constexpr std::size_t kMaxWorkspaces = 3;
constexpr std::size_t kMaxWorkspacePictures = 4;

bool samePixelLayout(const QImage& a, const QImage& b)
{
    return !a.isNull() && a.size() == b.size() && a.format() == b.format() &&
           a.colorSpace() == b.colorSpace() && a.devicePixelRatio() == b.devicePixelRatio();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

qint64 area(const QRect& r)
{
    return r.isEmpty() ? 0 : qint64(r.width()) * r.height();
}

} // namespace

FrameStore::FrameStore(qint64 maxBytes, Decoder decode) : m_maxBytes(maxBytes), m_decode(std::move(decode)) {}

FrameStore::~FrameStore()
{
    m_prefetch->alive = false;
    m_prefetch->handedOver.release();
    if (m_prefetcher) {
        m_prefetcher->wait();
    }
}

void FrameStore::prefetch(const QStringList& paths)
{
    ONLY_MAIN_THREAD();
    // A frame kept, or on its way from an earlier call (the TV set up again while the first
    // fetch still runs), is not read again.
    QList<Fetch> wanted;
    for (const QString& path : paths) {
        if (!m_entries.contains(path) && !m_fetching.contains(path)) {
            wanted << Fetch{path, {}, false};
            m_fetching.insert(path);
        }
    }
    fetch(wanted);
}

void FrameStore::lookAhead(const QStringList& paths)
{
    ONLY_MAIN_THREAD();
    QList<Fetch> wanted;
    for (const QString& path : paths) {
        if (m_fetching.contains(path)) {
            continue;
        }
        const auto it = m_entries.constFind(path);
        if (it != m_entries.cend()) {
            const bool ready = std::any_of(m_window.begin(), m_window.end(), [&](const Decoded& d) {
                return d.path == path && d.stamp == it->stamp;
            });
            if (it->file.isNull() || ready) {
                continue; // a patch is built when it shows; a picture decoded already waits
            }
        }
        wanted << Fetch{path, it != m_entries.cend() ? it->file : QByteArray(), true};
        m_fetching.insert(path);
    }
    fetch(wanted);
}

void FrameStore::fetch(const QList<Fetch>& jobs)
{
    if (jobs.isEmpty()) {
        return;
    }
    if (!QCoreApplication::instance()) {
        for (const Fetch& job : jobs) {
            m_fetching.remove(job.path);
        }
        return;
    }
    if (!m_prefetcher) {
        m_prefetcher = std::make_unique<platform::BackgroundTasks>(1);
    }
    const std::shared_ptr<Prefetch> state = m_prefetch;
    m_prefetcher->start([this, state, jobs, decode = m_decode] {
        for (const Fetch& job : jobs) {
            // One decoded picture at a time waits for the main thread: a busy main thread
            // must not find a pile of whole pictures queued up for it.
            while (!state->handedOver.tryAcquire(1, 100)) {
                if (!state->alive) {
                    return;
                }
            }
            if (!state->alive || !QCoreApplication::instance()) {
                return;
            }
            FileStamp stamp;
            QByteArray file = job.file;
            if (file.isNull()) {
                stamp = FileStamp::of(job.path);
                if (stamp.valid) {
                    file = readFile(job.path);
                }
            }
            const QImage image = file.isEmpty() ? QImage() : decode(file);
            platform::MainThread::post([this, state, job, file, image, stamp] {
                if (state->alive && platform::MainThread::isCurrent()) {
                    fetched(job, file, image, stamp);
                }
                state->handedOver.release();
            });
        }
    });
}

void FrameStore::fetched(const Fetch& job, const QByteArray& file, const QImage& image,
                         const FileStamp& stamp)
{
    m_fetching.remove(job.path);
    if (image.isNull()) {
        return;
    }
    ++m_fetchedAhead;
    const auto it = m_entries.constFind(job.path);
    if (!job.file.isNull()) {
        // A kept clip frame decoded ahead: still the frame it was, unless read again since.
        if (it != m_entries.cend() && it->file.isSharedWith(job.file)) {
            putInWindow(job.path, it->stamp, image);
        }
        return;
    }
    // Shown (and kept) meanwhile, or rewritten since: what is there stands. A frame due next
    // finds room as its showing would; one fetched for later takes free room only.
    if (it == m_entries.cend() && FileStamp::of(job.path) == stamp &&
        keep(job.path, file, image, stamp, job.ahead ? Room::MadeByEvicting : Room::Free) && job.ahead) {
        putInWindow(job.path, stamp, image);
    }
}

FrameStore::Frame FrameStore::frame(const QString& path)
{
    ONLY_MAIN_THREAD();
    const FileStamp stamp = FileStamp::of(path);
    auto it = m_entries.find(path);
    if (it != m_entries.end()) {
        if (stamp.valid && it->stamp == stamp) {
            m_recency.splice(m_recency.begin(), m_recency, it->recency);
            if (!it->file.isNull()) {
                return {clipPicture(path, *it), 0, {}, true};
            }
            return rebuild(*it);
        }
        drop(it); // the file changed since it was read
    }
    ++m_decodes;
    const QByteArray file = stamp.valid ? readFile(path) : QByteArray();
    const QImage image = file.isEmpty() ? QImage() : m_decode(file);
    const bool clip = !image.isNull() && keep(path, file, image, stamp);
    if (clip) {
        putInWindow(path, stamp, image);
    }
    return {image, 0, {}, clip};
}

QImage FrameStore::clipPicture(const QString& path, const Entry& entry)
{
    const auto found = std::find_if(m_window.begin(), m_window.end(), [&](const Decoded& d) {
        return d.path == path && d.stamp == entry.stamp;
    });
    if (found != m_window.end()) {
        m_window.splice(m_window.begin(), m_window, found);
        return found->image;
    }
    ++m_decodes;
    const QImage image = m_decode(entry.file);
    if (!image.isNull()) {
        putInWindow(path, entry.stamp, image);
    }
    return image;
}

void FrameStore::forgetDecoded(const QString& path)
{
    const auto old =
        std::find_if(m_window.begin(), m_window.end(), [&](const Decoded& d) { return d.path == path; });
    if (old != m_window.end()) {
        m_windowBytes -= old->image.sizeInBytes();
        m_window.erase(old);
    }
}

void FrameStore::putInWindow(const QString& path, const FileStamp& stamp, const QImage& image)
{
    forgetDecoded(path);
    m_window.push_front(Decoded{path, stamp, image});
    m_windowBytes += image.sizeInBytes();
    while (m_window.size() > kWindowFrames) {
        m_windowBytes -= m_window.back().image.sizeInBytes();
        m_window.pop_back();
    }
    evictFor(0);
}

void FrameStore::clear()
{
    ONLY_MAIN_THREAD();
    m_entries.clear();
    m_recency.clear();
    m_references.clear();
    m_workspaces.clear();
    m_window.clear();
    m_windowBytes = 0;
    m_bytes = 0;
}

FrameStore::Workspace& FrameStore::workspaceFor(const std::shared_ptr<Reference>& reference)
{
    const auto found = std::find_if(m_workspaces.begin(), m_workspaces.end(),
                                    [&](const Workspace& w) { return w.reference == reference; });
    if (found != m_workspaces.end()) {
        m_workspaces.splice(m_workspaces.begin(), m_workspaces, found);
    } else {
        if (m_workspaces.size() >= kMaxWorkspaces) {
            m_workspaces.pop_back();
        }
        m_workspaces.push_front(Workspace{reference, {}, {}});
    }
    return m_workspaces.front();
}

FrameStore::Frame FrameStore::rebuild(const Entry& entry)
{
    const QImage& base = entry.reference->image;
    if (entry.rect.isEmpty()) {
        return {base, base.cacheKey(), {}};
    }
    Workspace& work = workspaceFor(entry.reference);
    // A picture nobody else holds is changed without a copy; a held one would be copied by
    // the first write, so a picture once given out never changes. The last one built is
    // still on screen, so it is the last choice.
    std::size_t i = 0;
    while (i < work.pictures.size() && !work.pictures[i].isDetached()) {
        ++i;
    }
    if (i == work.pictures.size()) {
        if (work.pictures.size() < kMaxWorkspacePictures) {
            work.pictures.push_back(base.copy());
            work.differsIn.emplace_back();
        } else {
            i = work.pictures.size() - 1; // every picture is held: the write below copies
            work.pictures[i] = base.copy();
            work.differsIn[i] = QRect();
        }
    }
    // The picture built now goes last, so the next frame looks at the others first.
    const auto at = std::ptrdiff_t(i);
    std::rotate(work.pictures.begin() + at, work.pictures.begin() + at + 1, work.pictures.end());
    std::rotate(work.differsIn.begin() + at, work.differsIn.begin() + at + 1, work.differsIn.end());
    QImage& out = work.pictures.back();
    // Pictures of fewer than 8 bits a pixel differ in whole rows (x is 0).
    auto paste = [&out](const QImage& from, QPoint fromAt, const QRect& to) {
        const qsizetype offset = qsizetype(to.x()) * out.depth() / 8;
        const qsizetype fromOffset = qsizetype(fromAt.x()) * out.depth() / 8;
        const qsizetype bytes = (qsizetype(to.width()) * out.depth() + 7) / 8;
        for (int y = 0; y < to.height(); ++y) {
            std::memcpy(out.scanLine(to.y() + y) + offset, from.constScanLine(fromAt.y() + y) + fromOffset,
                        bytes);
        }
    };
    QRect& differsIn = work.differsIn.back();
    // What the new patch covers is written anyway: only the rest of the last frame's part
    // goes back to the reference.
    for (const QRect& stale : QRegion(differsIn).subtracted(QRegion(entry.rect))) {
        paste(base, stale.topLeft(), stale);
    }
    paste(entry.patch, QPoint(0, 0), entry.rect);
    differsIn = entry.rect;
    return {out, base.cacheKey(), entry.rect};
}

FrameStore::FileStamp FrameStore::FileStamp::of(const QString& path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return {};
    }
    return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

bool FrameStore::keep(const QString& path, const QByteArray& file, const QImage& image,
                      const FileStamp& stamp, Room room)
{
    if (!stamp.valid) {
        return false;
    }
    std::shared_ptr<Reference> best;
    QRect bestRect;
    for (const auto& reference : m_references) {
        if (!samePixelLayout(reference->image, image)) {
            continue;
        }
        const QRect r = platform::differingRect(reference->image, image);
        if (!best || area(r) < area(bestRect)) {
            best = reference;
            bestRect = r;
        }
    }
    const qint64 frameArea = qint64(image.width()) * image.height();
    Entry entry;
    entry.stamp = stamp;
    qint64 cost = 0;
    bool newReference = false;
    if (best && area(bestRect) * kMaxPatchShare <= frameArea) {
        entry.reference = best;
        entry.rect = bestRect;
        if (!bestRect.isEmpty()) {
            entry.patch = image.copy(bestRect);
            cost = entry.patch.sizeInBytes();
        }
    } else if (image.sizeInBytes() * kMaxWholeShare <= m_maxBytes) {
        entry.file = file;
        cost = file.size();
    } else if (m_references.size() < kMaxReferences) {
        entry.reference = std::make_shared<Reference>(Reference{image, 0});
        cost = image.sizeInBytes();
        newReference = true;
    } else {
        return false;
    }
    if (cost > m_maxBytes) {
        return false;
    }
    if (entry.reference) {
        ++entry.reference->users; // held through the eviction below
    }
    if (room == Room::MadeByEvicting) {
        evictFor(cost);
    }
    if (m_bytes + m_windowBytes + cost > m_maxBytes) {
        // Only the reference itself is left and the patch does not fit beside it, or a frame
        // fetched ahead finds no free room.
        if (entry.reference) {
            release(entry.reference);
        }
        return false;
    }
    if (newReference) {
        m_references.push_back(entry.reference);
    }
    m_bytes += cost;
    m_recency.push_front(path);
    entry.recency = m_recency.begin();
    const bool clip = !entry.reference;
    m_entries.insert(path, std::move(entry));
    return clip;
}

void FrameStore::drop(QHash<QString, Entry>::iterator it)
{
    m_recency.erase(it->recency);
    m_bytes -= it->cost();
    if (!it->file.isNull()) {
        forgetDecoded(it.key());
    }
    const std::shared_ptr<Reference> reference = it->reference;
    m_entries.erase(it);
    if (reference) {
        release(reference);
    }
}

void FrameStore::release(const std::shared_ptr<Reference>& reference)
{
    if (--reference->users > 0) {
        return;
    }
    const auto listed = std::find(m_references.begin(), m_references.end(), reference);
    if (listed != m_references.end()) {
        m_references.erase(listed);
        m_bytes -= reference->image.sizeInBytes();
        m_workspaces.remove_if([&](const Workspace& w) { return w.reference == reference; });
    }
}

void FrameStore::evictFor(qint64 bytes)
{
    while (m_bytes + m_windowBytes + bytes > m_maxBytes && !m_recency.empty()) {
        drop(m_entries.find(m_recency.back()));
    }
}
