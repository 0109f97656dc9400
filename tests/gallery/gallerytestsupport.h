#pragma once

// Shared by the gallery's tests: a fresh home, the program's clock and scheduler, fresh shared
// lists, and grid items written in a line.

#include "gallery/medialist.h"
#include "gallery/mymedialist.h"
#include "ksx/ksxtestsupport.h"
#include "platform/foundation/sharedinstance.h"

#include <QJsonArray>
#include <QJsonObject>

#include <optional>

namespace gallerytest {

inline QJsonObject item(const QString& id, const QString& title = QStringLiteral("A clip"))
{
    return {{"videoId", id},
            {"title", title},
            {"thumbnailUrl", "http://127.0.0.1:1/thumbs/" + id + ".jpg"},
            {"videoUrl", "http://127.0.0.1:1/player/" + id}};
}

inline QJsonObject lists(const QJsonValue& top, const QJsonValue& fresh)
{
    return {{"topList", top}, {"newList", fresh}};
}

inline QStringList ids(const MediaInfoList& list)
{
    QStringList out;
    for (const auto& media : list)
        out << media->videoId;
    return out;
}

// A test environment whose shared lists start empty and go with the test.
class GalleryEnvironment : public ksxtest::KsxEnvironment
{
  public:
    explicit GalleryEnvironment(bool virtualTime = true) : ksxtest::KsxEnvironment(virtualTime)
    {
        myList.emplace(MyMediaList::loadMyMediaList());
        mediaList.emplace(std::make_unique<MediaList>());
    }
    ~GalleryEnvironment()
    {
        mediaList.reset();
        myList.reset();
    }

    // Reloads the personal list from its file, as a new launch would.
    void relaunch()
    {
        mediaList.reset();
        myList.reset();
        myList.emplace(MyMediaList::loadMyMediaList());
        mediaList.emplace(std::make_unique<MediaList>());
    }

    [[nodiscard]] MyMediaList& mine() { return **myList; }
    [[nodiscard]] MediaList& lists() { return **mediaList; }

    std::optional<platform::ScopedShared<MyMediaList>> myList;
    std::optional<platform::ScopedShared<MediaList>> mediaList;
};

} // namespace gallerytest
