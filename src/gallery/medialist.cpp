/*
 * Keeps the gallery's three tab lists as shared list objects. updateListWithJson parses Top and
 * New from the grid document, drops incomplete items and reported videos, and pairs them with the
 * personal list's own My list. Removals edit those shared lists in place, so every holder of one
 * of them, such as a table or the personal list, sees the change. Before the first update the
 * optional array is empty, and listAt hands out fresh empty lists, except for My, which comes
 * straight from the personal list.
 */
#include "medialist.h"

#include "mymedialist.h"

#include "ksx/ksxjsonarrayext.h"
#include "platform/foundation/sharedinstance.h"

#include <QJsonObject>

MediaList& MediaList::sharedMediaList()
{
    // Never destroyed, like the personal list whose list it shares.
    return platform::SharedInstance<MediaList>::orKept();
}

void MediaList::updateListWithJson(const QJsonValue& videoLists)
{
    // A null, array or string value becomes an empty object, so both lookups below find nothing
    // and Top and New come out empty.
    const QJsonObject dict = videoLists.isObject() ? videoLists.toObject() : QJsonObject();
    auto top =
        std::make_shared<MediaInfoList>(parseList(KsxJSONArrayExt::getArrayFromJSONDict(dict, "topList")));
    auto fresh =
        std::make_shared<MediaInfoList>(parseList(KsxJSONArrayExt::getArrayFromJSONDict(dict, "newList")));
    MyMediaList& mine = MyMediaList::sharedMyMediaList();
    const QSet<QString>& reported = mine.mediaReport().flaggedMedia();
    filterArray(*top, reported);
    filterArray(*fresh, reported);
    // My is the personal list's own shared_ptr and is not a parsed copy, so removeMediaFromMyList
    // edits the personal list too.
    m_mediaArray = {top, fresh, mine.myList()};
}

bool MediaList::isDataReady() const
{
    // Only Top and New count: liked videos alone with an empty grid still read as not ready.
    return m_mediaArray && (!(*m_mediaArray)[Top]->isEmpty() || !(*m_mediaArray)[New]->isEmpty());
}

std::shared_ptr<MediaInfoList> MediaList::listAt(int tab) const
{
    // A tab outside 0..2 gets a new empty list, so edits to it reach no stored list.
    if (tab < Top || tab > My)
        return std::make_shared<MediaInfoList>();
    if (!m_mediaArray)
        return tab == My ? MyMediaList::sharedMyMediaList().myList() : std::make_shared<MediaInfoList>();
    return (*m_mediaArray)[tab];
}

void MediaList::removeMedia(const QString& videoId)
{
    if (!m_mediaArray)
        return;
    for (const auto& list : *m_mediaArray)
        filterArray(*list, {videoId});
}

void MediaList::removeMediaFromMyList(const QString& videoId)
{
    if (m_mediaArray)
        filterArray(*(*m_mediaArray)[My], {videoId});
}

void MediaList::filterArray(MediaInfoList& list, const QSet<QString>& videoIds)
{
    // removeIf drops every matching entry, so a video listed twice loses both rows.
    list.removeIf([&videoIds](const MediaInfoPtr& media) { return videoIds.contains(media->videoId); });
}

MediaInfoList MediaList::parseList(const std::optional<QJsonArray>& items)
{
    MediaInfoList list;
    if (!items)
        return list;
    for (const QJsonValue& item : *items) {
        if (!item.isObject())
            continue;
        auto media = MediaInfo::fromGridItem(item.toObject());
        // Each of the four fields must hold more than whitespace: a title of "  " trims to empty
        // and drops the item.
        if (!isEmpty(media->title) && !isEmpty(media->thumbnailUrl) && !isEmpty(media->videoId) &&
            !isEmpty(media->mediaUrl))
            list.append(media);
    }
    return list;
}

bool MediaList::isEmpty(const QString& text)
{
    return text.trimmed().isEmpty();
}
