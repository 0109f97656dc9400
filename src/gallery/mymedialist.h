#pragma once

#include "mediainfo.h"
#include "mediareport.h"

#include <memory>

// The user's own gallery state across launches: the videos they liked (newest first) and the
// report of every rating, kept in "myMediaList.plist" in Documents.
class MyMediaList
{
  public:
    MyMediaList();
    ~MyMediaList();
    MyMediaList(const MyMediaList&) = delete;
    MyMediaList& operator=(const MyMediaList&) = delete;

    // The shared instance, loaded on first use when none is installed.
    static MyMediaList& sharedMyMediaList();
    // The stored list, or an empty one when the file is missing, unreadable or holds no list.
    [[nodiscard]] static std::unique_ptr<MyMediaList> loadMyMediaList();
    [[nodiscard]] static QString filePath();

    // Writes the file now (atomically), superseding a pending delayed save.
    static bool save(MyMediaList& list);
    // Saves once, 1.0 s after the last of a burst of calls.
    void saveMyListWithDelay();
    void saveMyListDontCall() { save(*this); }

    // One rating or report: announces a thumb ("mediaThumbed"), records it in the report, then
    // puts a liked video first in the list or takes a disliked or reported one out of it.
    void updateMedia(const MediaInfoPtr& media, bool thumbUp, bool thumbDown, bool flag);
    void sendData() { m_report->sendData(); }

    // The very list the gallery's My tab shows.
    [[nodiscard]] const std::shared_ptr<MediaInfoList>& myList() const { return m_myList; }
    [[nodiscard]] MediaReport& mediaReport() { return *m_report; }

  private:
    std::shared_ptr<MediaInfoList> m_myList;
    std::unique_ptr<MediaReport> m_report;
};
