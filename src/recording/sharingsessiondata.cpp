/*
 * Converts the share record to and from a string-keyed map and keeps it in a keyed archive file in
 * the documents folder, wrapped under a single root key. archive goes through encode and unarchive
 * goes through decode, so a key that encode leaves out reads back as empty. shared() hands out one
 * process-wide record for the share screens to read and change between archivings.
 */
#include "recording/sharingsessiondata.h"

#include "platform/foundation/keyedarchive.h"
#include "platform/foundation/log.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/sharedinstance.h"

namespace {
const QString kArchiveFile = QStringLiteral("sharingSettings.plist");
const QString kRootKey = QStringLiteral("sharingDataKey");

// Only a value stored as a string counts. A missing key, or one holding a number or any other
// type, gives a null QString rather than a converted text.
QString stringValue(const QVariantMap& m, const char* key)
{
    const QVariant v = m.value(QLatin1String(key));
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}
} // namespace

// The constructor runs this too, so a new record starts in the same state as a cleared one.
void SharingSessionData::clearSingleSignOnData()
{
    shareType = ShareTypeNone;
    isSingleSignOnActive = false;
    videoPath.clear();
    imagePath.clear();
    ytTitle.clear();
    ytDescription.clear();
    youtubeVideoSwfUrl.clear();
    youtubeVideoThumbUrl.clear();
}

QVariantMap SharingSessionData::encode() const
{
    QVariantMap m;
    // A null string is left out of the map rather than stored, so decode reads it back as null. An
    // empty but non-null string is still stored.
    auto put = [&m](const char* key, const QString& value) {
        if (!value.isNull()) {
            m.insert(QLatin1String(key), value);
        }
    };
    put("VideoPathKey", videoPath);
    put("ImagePathKey", imagePath);
    // The share type is stored as its integer value; decode maps it back through
    // shareTypeFromStored.
    m.insert(QStringLiteral("sharingModeKey"), static_cast<int>(shareType));
    m.insert(QStringLiteral("singleSignOnKey"), isSingleSignOnActive);
    put("kYtTitleKey", ytTitle);
    put("kYtDescriptionKey", ytDescription);
    put("kYtVideoUrlKey", youtubeVideoUrl);
    put("kYtVideoSwfUrlKey", youtubeVideoSwfUrl);
    put("kYtThumbUrlKey", youtubeVideoThumbUrl);
    return m;
}

SharingSessionData SharingSessionData::decode(const QVariantMap& m)
{
    SharingSessionData d;
    d.videoPath = stringValue(m, "VideoPathKey");
    d.imagePath = stringValue(m, "ImagePathKey");
    const QVariant mode = m.value(QStringLiteral("sharingModeKey"));
    // Any value that converts to an integer, a numeric string included, is passed to
    // shareTypeFromStored; anything else, or a missing key, gives ShareTypeNone.
    d.shareType = mode.canConvert<qlonglong>() ? shareTypeFromStored(mode.toLongLong()) : ShareTypeNone;
    const QVariant sso = m.value(QStringLiteral("singleSignOnKey"));
    // A stored bool is taken as it is. Otherwise the value counts as a number, true when non-zero;
    // a missing or non-numeric value converts to 0 and so reads as false.
    d.isSingleSignOnActive = sso.typeId() == QMetaType::Bool ? sso.toBool() : sso.toLongLong() != 0;
    d.ytTitle = stringValue(m, "kYtTitleKey");
    d.ytDescription = stringValue(m, "kYtDescriptionKey");
    d.youtubeVideoUrl = stringValue(m, "kYtVideoUrlKey");
    d.youtubeVideoSwfUrl = stringValue(m, "kYtVideoSwfUrlKey");
    d.youtubeVideoThumbUrl = stringValue(m, "kYtThumbUrlKey");
    return d;
}

QString SharingSessionData::archivePath()
{
    return platform::Paths::documentsPath(kArchiveFile);
}

bool SharingSessionData::archive() const
{
    // The whole record sits under the one root key, which unarchive looks for.
    if (!platform::KeyedArchive::archive(archivePath(), {{kRootKey, encode()}})) {
        platform::logWarning(QStringLiteral("could not save the share session to %1").arg(archivePath()));
        return false;
    }
    return true;
}

std::optional<SharingSessionData> SharingSessionData::unarchive()
{
    const auto root = platform::KeyedArchive::unarchive(archivePath());
    // A missing or unreadable file gives no root, and a root without the key gives an invalid
    // QVariant; both fail the type check below.
    const QVariant record = root ? root->value(kRootKey) : QVariant();
    if (record.typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    return decode(record.toMap());
}

SharingSessionData& SharingSessionData::shared()
{
    return platform::SharedInstance<SharingSessionData>::orDefault();
}
