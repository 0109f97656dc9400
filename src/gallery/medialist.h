#pragma once

#include "mediainfo.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QSet>

#include <array>
#include <memory>
#include <optional>

// The three lists behind the gallery's tabs: Top and New from the grid document, My the user's
// liked videos (the personal list's own list, so a removal through either is seen by both).
class MediaList
{
  public:
    enum Tab { Top = 0, New = 1, My = 2 };

    static MediaList& sharedMediaList();

    // Rebuilds Top and New from the grid's "videoLists" value, without incomplete items and
    // without the videos the user reported. Anything but an object reads as no lists.
    void updateListWithJson(const QJsonValue& videoLists);
    // Top or New holds a video.
    [[nodiscard]] bool isDataReady() const;

    // Takes the video out of every list (all its entries), or out of the My list only.
    void removeMedia(const QString& videoId);
    void removeMediaFromMyList(const QString& videoId);

    // The list of a tab; empty lists before the first update.
    [[nodiscard]] std::shared_ptr<MediaInfoList> listAt(int tab) const;

    static void filterArray(MediaInfoList& list, const QSet<QString>& videoIds);
    [[nodiscard]] static MediaInfoList parseList(const std::optional<QJsonArray>& items);
    [[nodiscard]] static bool isEmpty(const QString& text);

  private:
    std::optional<std::array<std::shared_ptr<MediaInfoList>, 3>> m_mediaArray;
};
