#pragma once

#include "recording/sharing/sharetype.h"

#include <QString>
#include <QVariantMap>

#include <optional>

// The record of an unfinished share action that must survive the program being left for a
// social-network login and started again: restored at launch, archived whenever a share screen
// changes it and at termination.
class SharingSessionData
{
  public:
    SharingSessionData() { clearSingleSignOnData(); }

    // Returns the record to empty, except for the last watch-page address.
    void clearSingleSignOnData();

    // The archived form: the record's values under their archive keys.
    [[nodiscard]] QVariantMap encode() const;
    // A record from its archived form; missing or mistyped keys read as empty, no share type or
    // NO, and a number that is no share type reads as none.
    [[nodiscard]] static SharingSessionData decode(const QVariantMap& archived);

    // "sharingSettings.plist" in Documents.
    [[nodiscard]] static QString archivePath();
    // Writes the record in one step (a temporary file renamed over the old one), so that an
    // interrupted write leaves the previous archive readable. False when it could not be written.
    bool archive() const;
    // The archived record; nothing when the file is missing or unreadable.
    [[nodiscard]] static std::optional<SharingSessionData> unarchive();

    // The program's record: the one installed through platform::SharedInstance (the application
    // delegate's), else one of this process's own.
    [[nodiscard]] static SharingSessionData& shared();

    QString videoPath;
    QString imagePath;
    ShareType shareType = ShareTypeNone;
    bool isSingleSignOnActive = false;
    QString ytTitle;
    QString ytDescription;
    QString youtubeVideoUrl;
    QString youtubeVideoSwfUrl;
    QString youtubeVideoThumbUrl;
};
