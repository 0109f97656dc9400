/*
 * Reads and writes the rate prompt's record in a property-list file: a count of answers and the
 * time of the last one. hasUserRatedApplication weighs that record against the clock, and
 * userWasAskedToRateApplication updates it after each answer.
 */
#include "recording/sharing/appratingrecord.h"

#include "ksx/ksxhttpproxyhelper.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/propertylist.h"
#include "platform/ui/device.h"

#include <QDateTime>

#include <optional>

namespace {
const QString kRecordFile = QStringLiteral("properties.plist");
const QString kCountKey = QStringLiteral("didUserRateApp");
const QString kDateKey = QStringLiteral("didUserRateAppDateAtDate");
// The prompt comes back at most every 16 hours, and at most three times.
constexpr double kPromptInterval = 57600;
constexpr qint64 kRatedCount = 3;
const QDateTime kReferenceDate(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

// The store's edition ids of the tablet and the phone builds.
const QString kTabletStoreId = QStringLiteral("512730418");
const QString kPhoneStoreId = QStringLiteral("512730417");

// A missing or unreadable file, or one whose top value is not a dictionary, reads as an empty
// record, which means never asked.
QVariantMap readRecord()
{
    const auto value = platform::PropertyList::readFile(platform::Paths::documentsPath(kRecordFile));
    return value && value->typeId() == QMetaType::QVariantMap ? value->toMap() : QVariantMap();
}

// Only an integer count is taken; a missing key or a value of any other type counts as no answer
// yet.
std::optional<qint64> storedCount(const QVariantMap& record)
{
    const QVariant v = record.value(kCountKey);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toLongLong();
    default:
        return std::nullopt;
    }
}
} // namespace

bool AppRatingRecord::hasUserRatedApplication()
{
    const QVariantMap record = readRecord();
    const auto count = storedCount(record);
    if (!count) {
        return false;
    }
    if (*count >= kRatedCount) {
        return true;
    }
    const QVariant date = record.value(kDateKey);
    if (date.typeId() != QMetaType::QDateTime) {
        return false;
    }
    // Seconds from kReferenceDate to the last answer, on the same scale as the clock's now(),
    // which the write below also turns into a date from kReferenceDate.
    const double asked = kReferenceDate.msecsTo(date.toDateTime()) / 1000.0;
    return platform::Clock::shared().now() < asked + kPromptInterval;
}

void AppRatingRecord::userWasAskedToRateApplication(bool willRate)
{
    QVariantMap record = readRecord();
    const auto count = storedCount(record);
    // Agreeing to rate jumps straight to kRatedCount, so the prompt never returns; declining adds
    // one, so a third decline (count 3) also ends it.
    record.insert(kCountKey, willRate ? kRatedCount : (count ? *count + 1 : 1));
    record.insert(kDateKey, kReferenceDate.addMSecs(qint64(platform::Clock::shared().now() * 1000.0)));
    (void)platform::PropertyList::writeFile(platform::Paths::documentsPath(kRecordFile), record);
}

QString AppRatingRecord::reviewPageUrl()
{
    // The program's own page at the maker, where its reviews are: there is no phone store here.
    return QStringLiteral("http://%1/store/app?id=%2&action=write-review")
        .arg(KsxHttpProxyHelper::primaryHost(),
             platform::Device::isTablet() ? kTabletStoreId : kPhoneStoreId);
}
