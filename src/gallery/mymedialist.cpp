/*
 * Keeps the user's liked videos and a rating report, and stores both in one keyed archive under
 * the root key: "ml" holds the archived videos and "mr" the report. One kept instance is loaded
 * from the file on first use. updateMedia changes the list and the report in memory only. Writes
 * happen through save, either at once or through saveMyListWithDelay, which restarts a one-second
 * timer on each call so that a burst of calls ends in a single write.
 */
#include "mymedialist.h"

#include "platform/foundation/keyedarchive.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notificationcenter.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/scheduler.h"
#include "platform/foundation/sharedinstance.h"

namespace {
const QString kRootKey = QStringLiteral("kMediaList");
const QString kDelayedSave = QStringLiteral("saveMyListDontCall");
} // namespace

MyMediaList::MyMediaList()
    : m_myList(std::make_shared<MediaInfoList>()), m_report(std::make_unique<MediaReport>())
{
}

MyMediaList::~MyMediaList()
{
    // The delayed save's lambda captures this, so any pending call for this object is cancelled
    // before it is destroyed.
    platform::Scheduler::shared().cancelAll(this);
}

MyMediaList& MyMediaList::sharedMyMediaList()
{
    // Kept for the life of the process and never destroyed: its report is a network client and
    // its delayed save a scheduled call, neither of which may outlive the services they use, and
    // static destruction runs after those are gone.
    return platform::SharedInstance<MyMediaList>::orKept([] { return loadMyMediaList().release(); });
}

QString MyMediaList::filePath()
{
    return platform::Paths::documentsPath(QStringLiteral("myMediaList.plist"));
}

std::unique_ptr<MyMediaList> MyMediaList::loadMyMediaList()
{
    auto list = std::make_unique<MyMediaList>();
    const auto root = platform::KeyedArchive::unarchive(filePath());
    // A missing or unreadable file, or one without the root key, yields an empty list rather than
    // a failure.
    if (!root || !root->contains(kRootKey))
        return list;
    const QVariantMap stored = root->value(kRootKey).toMap();
    for (const QVariant& item : stored.value(QStringLiteral("ml")).toList()) {
        auto media = MediaInfo::unarchive(item.toMap());
        // Entries whose videoId is empty are dropped on load.
        if (!media->videoId.isEmpty())
            list->m_myList->append(media);
    }
    list->m_report->unarchive(stored.value(QStringLiteral("mr")).toMap());
    return list;
}

bool MyMediaList::save(MyMediaList& list)
{
    // A pending delayed save is cancelled first, so it cannot write again after this write.
    platform::Scheduler::shared().cancel(&list, kDelayedSave);
    QVariantList media;
    for (const auto& info : std::as_const(*list.m_myList))
        media.append(info->archive());
    const QVariantMap stored{{QStringLiteral("ml"), media}, {QStringLiteral("mr"), list.m_report->archive()}};
    const auto written = platform::KeyedArchive::archive(filePath(), {{kRootKey, stored}});
    // A failed write is logged, and the in-memory list is left as it is.
    if (!written)
        platform::Log::write(
            platform::Log::Level::Error,
            QStringLiteral("gallery: cannot write %1: %2").arg(filePath(), written.errorMessage()));
    return written.has_value();
}

void MyMediaList::saveMyListWithDelay()
{
    platform::Scheduler& scheduler = platform::Scheduler::shared();
    // Cancelling before rescheduling restarts the timer: calls at 0, 0.4 and 0.9 s give one save
    // at about 1.9 s.
    scheduler.cancel(this, kDelayedSave);
    scheduler.after(
        1.0, this, [this] { saveMyListDontCall(); }, kDelayedSave);
}

void MyMediaList::updateMedia(const MediaInfoPtr& media, bool thumbUp, bool thumbDown, bool flag)
{
    if (!media)
        return;
    // Only a thumb posts the notification. The media pointer is both the sender and the object of
    // the post.
    if (thumbUp || thumbDown)
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("mediaThumbed"), media,
                                                           media.get());
    m_report->updateMedia(media->videoId, thumbUp, thumbDown, flag);
    const auto sameVideo = [&media](const MediaInfoPtr& other) { return other->videoId == media->videoId; };
    // A liked video is put first unless one with the same videoId is already listed, so the list
    // holds no duplicates.
    if (thumbUp) {
        if (std::none_of(m_myList->cbegin(), m_myList->cend(), sameVideo))
            m_myList->prepend(media);
        return;
    }
    // Every call without thumbUp removes the video, even when all three flags are false. removeAll
    // drops each entry equal to the one found.
    const auto found = std::find_if(m_myList->cbegin(), m_myList->cend(), sameVideo);
    if (found != m_myList->cend())
        m_myList->removeAll(*found);
}
