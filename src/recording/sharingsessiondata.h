#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// The record of an unfinished share action that must survive the program being left for a
// social-network login and started again: archived at termination, restored at launch.
class SharingSessionData
{
  public:
    SharingSessionData() { clearSingleSignOnData(); }

    // Returns the record to empty, except for the last watch-page address.
    void clearSingleSignOnData();

    // The archived form: the record's values under their archive keys.
    [[nodiscard]] QVariantMap encode() const;
    // A record from its archived form; missing or mistyped keys read as empty, 0 or NO.
    [[nodiscard]] static SharingSessionData decode(const QVariantMap& archived);

    QString videoPath;
    QString imagePath;
    int shareType = 0;
    bool isSingleSignOnActive = false;
    QString ytTitle;
    QString ytDescription;
    QString youtubeVideoUrl;
    QString youtubeVideoSwfUrl;
    QString youtubeVideoThumbUrl;
};
