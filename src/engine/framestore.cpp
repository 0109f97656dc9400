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
// Clip pictures decoded at once: the one on screen, the one built or decoded next and those
// read ahead.
constexpr std::size_t kWindowFrames = 4;
// A clip's frame kept as its difference from the frame shown before it when that takes at most
// this share of its area (a clip with a still background, a logo, a slow pan: not a cut), and
// while such differences take at most this share of the store.
constexpr qint64 kMaxStepShare = 2;
constexpr qint64 kMaxStepsShare = 8;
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

// Copies `from`'s pixels at `fromAt` into `to` of `out`, a picture of the same format. Pictures
// of fewer than 8 bits a pixel differ in whole rows (x is 0).
void paste(QImage& out, const QImage& from, const QRect& to, QPoint fromAt)
{
    const qsizetype offset = qsizetype(to.x()) * out.depth() / 8;
    const qsizetype fromOffset = qsizetype(fromAt.x()) * out.depth() / 8;
    const qsizetype bytes = (qsizetype(to.width()) * out.depth() + 7) / 8;
    for (int y = 0; y < to.height(); ++y) {
        std::memcpy(out.scanLine(to.y() + y) + offset, from.constScanLine(fromAt.y() + y) + fromOffset,
                    std::size_t(bytes));
    }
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
            wanted << Fetch{path, false};
            m_fetching.insert(path);
        }
    }
    fetch(wanted);
}

void FrameStore::lookAhead(const QStringList& paths)
{
    ONLY_MAIN_THREAD();
    // Only a frame not kept yet is worth a trip to the background thread: its file is read
    // there. A kept clip frame is decoded when it shows, in a fraction of a millisecond, less
    // than handing a picture over from another thread costs.
    QList<Fetch> wanted;
    for (const QString& path : paths) {
        if (!m_entries.contains(path) && !m_fetching.contains(path)) {
            wanted << Fetch{path, true};
            m_fetching.insert(path);
        }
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
            const FileStamp stamp = FileStamp::of(job.path);
            const QByteArray file = stamp.valid ? readFile(job.path) : QByteArray();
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
    // Shown (and kept) meanwhile, or rewritten since: what is there stands. A frame due next
    // finds room as its showing would; one fetched for later takes free room only. Its folder
    // is watched before its file is looked at here, so that it is kept as unchanged.
    bool current = false;
    if (!m_entries.contains(job.path)) {
        (void)m_watch.watch(folderOf(job.path));
        current = FileStamp::of(job.path) == stamp;
    }
    if (current && keep(job.path, file, image, stamp, job.ahead ? Room::MadeByEvicting : Room::Free)) {
        if (job.ahead) {
            putInWindow(job.path, stamp, image);
        }
        // A clip's frames are fetched in the order they show: each one's step from the one
        // before is learnt now, so that even their first showing decodes little.
        Entry& entry = m_entries[job.path];
        if (!entry.step && canStep(m_lastFetched, job.path, image)) {
            learnStep(entry, image, m_lastFetched);
        }
        m_lastFetched = Shown{job.path, stamp, image};
    }
    if (m_fetching.isEmpty()) {
        m_lastFetched = Shown();
    }
}

FrameStore::Frame FrameStore::frame(const QString& path)
{
    ONLY_MAIN_THREAD();
    noteChangedFiles();
    auto it = m_entries.find(path);
    FileStamp stamp;
    bool stamped = false;
    if (it != m_entries.end() && !it->unchanged) {
        // Watched before the file is looked at, so that a change after this look is told.
        const bool watched = m_watch.watch(it->folder);
        ++m_fileChecks;
        stamp = FileStamp::of(path);
        stamped = true;
        if (stamp.valid && it->stamp == stamp) {
            it->unchanged = watched;
        } else {
            drop(it); // the file changed since it was read
            it = m_entries.end();
        }
    }
    if (it != m_entries.end()) {
        m_recency.splice(m_recency.begin(), m_recency, it->recency);
        if (!it->file.isNull()) {
            return shownClip(path, *it, clipPicture(path, *it));
        }
        return rebuild(*it);
    }
    if (!stamped) {
        (void)m_watch.watch(folderOf(path)); // before the file is looked at, as above
        stamp = FileStamp::of(path);
    }
    ++m_decodes;
    const QByteArray file = stamp.valid ? readFile(path) : QByteArray();
    const QImage image = file.isEmpty() ? QImage() : m_decode(file);
    if (!image.isNull() && keep(path, file, image, stamp)) {
        putInWindow(path, stamp, image);
        return shownClip(path, m_entries[path], image);
    }
    return {image, 0, {}, false};
}

QString FrameStore::folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0    ? QStringLiteral(".")
                           : slash == 0 ? QStringLiteral("/")
                                        : path.left(slash);
    // One copy of each name, however many frames it holds.
    return *m_folderNames.insert(folder);
}

void FrameStore::noteChangedFiles()
{
    const QSet<QString> folders = m_watch.changed();
    if (folders.isEmpty()) {
        return;
    }
    for (Entry& entry : m_entries) {
        if (entry.unchanged && folders.contains(entry.folder)) {
            entry.unchanged = false;
        }
    }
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
    QImage image = follows(entry, m_lastClip) ? builtOn(m_lastClip, *entry.step) : QImage();
    if (image.isNull()) {
        ++m_clipDecodes;
        image = m_decode(entry.file);
    }
    if (!image.isNull()) {
        putInWindow(path, entry.stamp, image);
    }
    return image;
}

bool FrameStore::follows(const Entry& entry, const Shown& before)
{
    return entry.step && !before.image.isNull() && entry.step->startsFrom(before.path, before.stamp);
}

bool FrameStore::canStep(const Shown& before, const QString& path, const QImage& image)
{
    return before.path != path && samePixelLayout(before.image, image) && image.depth() % 8 == 0;
}

QImage FrameStore::builtOn(const Shown& before, const Step& step)
{
    // A window picture nobody else holds any more is written over instead of a new one made:
    // a clip costs no allocation per frame. The one of the frame before `before` needs only
    // the part in which `before` differs from it; any other, all of `before`.
    const auto beforeEntry = m_entries.constFind(before.path);
    const Step* beforeStep =
        beforeEntry != m_entries.cend() && beforeEntry->step ? &*beforeEntry->step : nullptr;
    const auto isPrior = [&](const Decoded& d) {
        return beforeStep && beforeStep->startsFrom(d.path, d.stamp);
    };
    auto spare = m_window.end();
    for (auto it = m_window.begin(); it != m_window.end(); ++it) {
        if (!it->image.isDetached() || !samePixelLayout(it->image, before.image) ||
            it->image.cacheKey() == before.image.cacheKey()) {
            continue;
        }
        spare = it;
        if (isPrior(*it)) {
            break;
        }
    }
    QImage out;
    if (spare == m_window.end()) {
        out = before.image.copy();
    } else {
        const bool onePrior = isPrior(*spare);
        out = std::move(spare->image);
        m_windowBytes -= out.sizeInBytes();
        m_window.erase(spare);
        paste(out, before.image, onePrior ? beforeStep->rect : out.rect(),
              onePrior ? beforeStep->rect.topLeft() : QPoint());
    }
    paste(out, step.patch, step.rect, QPoint());
    return out;
}

FrameStore::Frame FrameStore::shownClip(const QString& path, Entry& entry, const QImage& image)
{
    Frame shown{image, 0, {}, true};
    if (image.isNull()) {
        return shown;
    }
    // Learnt at a showing after another frame of the same size, unless it was fetched after
    // it; learnt again when that frame's file was replaced since.
    const bool stale = entry.step && entry.step->after == m_lastClip.path && !follows(entry, m_lastClip);
    if ((!entry.step || stale) && canStep(m_lastClip, path, image)) {
        learnStep(entry, image, m_lastClip);
    }
    if (follows(entry, m_lastClip)) {
        shown.base = m_lastClip.image.cacheKey();
        shown.differsIn = entry.step->rect;
    }
    m_lastClip = Shown{path, entry.stamp, image};
    return shown;
}

void FrameStore::learnStep(Entry& entry, const QImage& image, const Shown& before)
{
    const QRect r = platform::differingRect(before.image, image);
    const qint64 old = entry.step ? entry.step->patch.sizeInBytes() : 0;
    const qint64 cost = qint64(r.width()) * r.height() * image.depth() / 8;
    if (area(r) * kMaxStepShare > qint64(image.width()) * image.height() ||
        m_stepBytes - old + cost > m_maxBytes / kMaxStepsShare ||
        m_bytes + m_windowBytes - old + cost > m_maxBytes) {
        return;
    }
    Step step{before.path, before.stamp, r, r.isEmpty() ? QImage() : image.copy(r)};
    const qint64 added = step.patch.sizeInBytes() - old;
    m_bytes += added;
    m_stepBytes += added;
    entry.step = std::move(step);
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
    m_lastClip = Shown();
    m_lastFetched = Shown();
    m_bytes = 0;
    m_stepBytes = 0;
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
    QRect& differsIn = work.differsIn.back();
    // What the new patch covers is written anyway: only the rest of the last frame's part
    // goes back to the reference.
    for (const QRect& stale : QRegion(differsIn).subtracted(QRegion(entry.rect))) {
        paste(out, base, stale, stale.topLeft());
    }
    paste(out, entry.patch, entry.rect, QPoint(0, 0));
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
    entry.folder = folderOf(path);
    // Its folder was watched before `stamp` was taken: a change since would be told.
    entry.unchanged = m_watch.isWatched(entry.folder);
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
    m_stepBytes -= it->step ? it->step->patch.sizeInBytes() : 0;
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
