/*
 * Holds one app entry of the grid and answers questions about it: whether it is this very app,
 * whether it is installed or free, and which store, device or gift address it opens. The entry is
 * filled from a JSON dictionary whose numbers are read leniently. Two process-wide statics back
 * the class-level queries. The first is a bundle-info map, seeded from defaultBundleInfo and
 * replaceable with setBundleInfo, from which the URL scheme, version and bundle id are read. The
 * second is an installed-app checker that stays empty until setInstalledAppChecker is called.
 * isThisAppItem compares the device URL built from the id with the scheme read from that map.
 */
#include "ksx/ksxappsgriditem.h"

#include "ksx/ksxappsgrid.h"
#include "ksx/ksxhttpproxyhelper.h"
#include "ksx/ksxjsonarrayext.h"
#include "ksx/ksxutils.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {
// A function-local static, so the map is built on first use and not during static initialisation.
// Every static getter reads this one map, and setBundleInfo overwrites it.
QVariantMap& bundleInfo()
{
    static QVariantMap info = KsxAppsGridItem::defaultBundleInfo();
    return info;
}

// Starts as an empty std::function, which is why isAppInstalled tests it before calling.
KsxAppsGridItem::InstalledAppChecker& installedChecker()
{
    static KsxAppsGridItem::InstalledAppChecker checker;
    return checker;
}

// The leading numeric part of a text, as a double; 0 when it has none.
double leadingNumber(const QString& text)
{
    // Matches optional blanks, a sign, digits with an optional fraction or a bare fraction, then
    // an optional exponent. Examples: " 12.5abc" gives 12.5, ".5" gives 0.5, and "1e" gives 1
    // because the exponent needs a digit.
    static const QRegularExpression number(
        QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?)"));
    const auto match = number.match(text);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const double value = match.captured(1).toDouble(&ok);
    // The finiteness check turns an overflowing text such as "1e999" into 0 rather than infinity.
    return ok && std::isfinite(value) ? value : 0;
}

// Saturates instead of casting out of range; a cast of an out-of-range double would be undefined.
// For example, 3e9 gives INT_MAX, NaN gives 0, and -2.7 truncates toward zero to -2.
int clampToInt(double value)
{
    if (!std::isfinite(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}
} // namespace

// A boolean reads as 1 or 0, and null, arrays and objects read as 0. A double that is not finite
// also reads as 0.
double ksxDoubleValue(const QJsonValue& value)
{
    if (value.isDouble())
        return std::isfinite(value.toDouble()) ? value.toDouble() : 0;
    if (value.isBool())
        return value.toBool() ? 1 : 0;
    if (value.isString())
        return leadingNumber(value.toString());
    return 0;
}

// Example: the string "42.9px" reads as 42.9 and then truncates to 42.
int ksxIntValue(const QJsonValue& value)
{
    return clampToInt(ksxDoubleValue(value));
}

KsxAppsGridItem::KsxAppsGridItem(const QString& appId)
    : m_appId(appId), m_appDeviceURL(appId + QStringLiteral("://"))
{
}

// A missing "position" or "price" reads as 0. "ia" and "hidden" are true only for the string "1",
// so a number 1 or a boolean true counts as false.
void KsxAppsGridItem::fillFromDictionary(const QJsonObject& item)
{
    m_positionInGrid = ksxIntValue(item.value(QStringLiteral("position")));
    m_title = KsxJSONArrayExt::getStringFromJSONDict(item, QStringLiteral("title"));
    m_description = KsxJSONArrayExt::getStringFromJSONDict(item, QStringLiteral("description"));
    m_appStoreURL = KsxJSONArrayExt::getStringFromJSONDict(item, QStringLiteral("storeUrl"));
    // Goes through setIconURL so that the stored address is already the high-resolution variant.
    setIconURL(KsxJSONArrayExt::getStringFromJSONDict(item, QStringLiteral("iconUrl")));
    m_appGridButtonUrl = KsxJSONArrayExt::getStringFromJSONDict(item, QStringLiteral("gridButtonUrl"));
    // The double is narrowed to float; isFreeApp compares it with a tolerance for this reason.
    m_price = static_cast<float>(ksxDoubleValue(item.value(QStringLiteral("price"))));
    m_wasAppInstalledOnDevice = item.value(QStringLiteral("ia")) == QJsonValue(QStringLiteral("1"));
    m_isAppHidden = item.value(QStringLiteral("hidden")) == QJsonValue(QStringLiteral("1"));
    m_appClassId = KsxJSONArrayExt::getStringFromJSONDict(item, QStringLiteral("appClassId"));
}

void KsxAppsGridItem::setIconURL(const QString& url)
{
    // A null address stays null and is never passed on. An empty address that is not null still
    // goes through getRetinaImageUrl.
    m_iconURL = url.isNull() ? QString() : KsxAppsGrid::getRetinaImageUrl(url, true);
}

void KsxAppsGridItem::setGiftIconEnabled(bool enabled)
{
    // Reads m_price as it is now, so fillFromDictionary has to run first. A later price change
    // does not revisit this flag.
    m_giftIconEnabled = enabled && m_price >= 0;
}

void KsxAppsGridItem::setIconImage(const QImage& image)
{
    QImage shown = image;
    // Only images larger than 100 px on either side are marked, so a 144x144 icon lays out as
    // 72x72. Smaller images and null images keep their ratio.
    if (KsxUtils::isRetinaDisplay() && !shown.isNull() && (shown.width() > 100 || shown.height() > 100))
        shown.setDevicePixelRatio(2.0);
    m_iconImage = shown;
}

bool KsxAppsGridItem::isThisAppItem() const
{
    // The scheme is recomputed from the bundle info on each call, so a later setBundleInfo changes
    // the answer.
    return m_appDeviceURL == getAppURLScheme() + QStringLiteral("://");
}

bool KsxAppsGridItem::isAppInstalled() const
{
    const auto& checker = installedChecker();
    // Asks the checker with the app id, which doubles as the app's scheme. An empty id or an unset
    // checker gives false.
    return !m_appId.isEmpty() && checker && checker(m_appId);
}

bool KsxAppsGridItem::isFreeApp() const
{
    // Example: a price of 0.000001 counts as free, while 0.99 does not, and neither does any
    // negative price.
    return std::fabs(m_price) < 0.00001f;
}

QString KsxAppsGridItem::getLongAppTitle() const
{
    return m_description.isEmpty() ? m_title : m_description;
}

// Gives -1, 0 or 1, which sorts items ascending by grid position.
int KsxAppsGridItem::comparePositions(const KsxAppsGridItem& other) const
{
    if (m_positionInGrid < other.m_positionInGrid)
        return -1;
    return m_positionInGrid > other.m_positionInGrid ? 1 : 0;
}

bool KsxAppsGridItem::openAppStoreUrl() const
{
    // Gives false for a null address without calling openUrl; otherwise it returns whatever
    // openUrl reports.
    return !m_appStoreURL.isNull() && KsxHttpProxyHelper::openUrl(m_appStoreURL);
}

bool KsxAppsGridItem::openAppDeviceUrl() const
{
    return !m_appDeviceURL.isNull() && KsxHttpProxyHelper::openUrl(m_appDeviceURL);
}

// Trace: the format "gift?id=%@&x=1" with the store address "app?ID=123&mt=8" finds "ID="
// regardless of case. The id runs to the '&', giving "123", so the result is "gift?id=123&x=1".
QString KsxAppsGridItem::giftUrlFor(const QString& giftFormat, const QString& storeUrl)
{
    if (giftFormat.isNull() || storeUrl.isNull())
        return {};
    const qsizetype idAt = storeUrl.indexOf(QStringLiteral("id="), 0, Qt::CaseInsensitive);
    if (idAt < 0)
        return {};
    const qsizetype start = idAt + 3;
    const qsizetype amp = storeUrl.indexOf(QLatin1Char('&'), start);
    // When there is no '&', a length of -1 makes mid take the rest of the address.
    const QString storeId = storeUrl.mid(start, amp < 0 ? -1 : amp - start);
    // The format comes from the server: only its one "%@" is filled; any other "%" stays text.
    const qsizetype placeholder = giftFormat.indexOf(QStringLiteral("%@"));
    if (placeholder < 0)
        return {};
    QString url = giftFormat;
    url.replace(placeholder, 2, storeId);
    return url;
}

bool KsxAppsGridItem::openAppStoreGiftUrl() const
{
    // The gift format comes from the shared grid; an empty one has no "%@", so the result is null
    // and nothing opens.
    const QString url = giftUrlFor(KsxAppsGrid::sharedAppsGrid()->appStoreGiftUrl(), m_appStoreURL);
    return !url.isNull() && KsxHttpProxyHelper::openUrl(url);
}

void KsxAppsGridItem::setBundleInfo(const QVariantMap& info)
{
    // Replaces the whole map, so any key the new map omits reads as empty afterwards.
    bundleInfo() = info;
}

QVariantMap KsxAppsGridItem::defaultBundleInfo()
{
    const QVariantMap schemes{
        {QStringLiteral("CFBundleURLSchemes"),
         QVariantList{QStringLiteral("fb100000000000001"), QStringLiteral("ksxnewsdesk")}}};
    return {{QStringLiteral("CFBundleURLTypes"), QVariantList{schemes}},
            {QStringLiteral("CFBundleVersion"), QStringLiteral("1.0")},
            {QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.kestrix.newsdesk")}};
}

QString KsxAppsGridItem::getAppURLScheme()
{
    // Only the first URL type is searched. A string scheme starting with "ksx" wins. Failing that,
    // the first string scheme not starting with "fb" is used, and failing both, the bundle
    // identifier. With the default info this yields the second scheme.
    const QVariantList types = bundleInfo().value(QStringLiteral("CFBundleURLTypes")).toList();
    if (!types.isEmpty()) {
        const QVariantList schemes =
            types.first().toMap().value(QStringLiteral("CFBundleURLSchemes")).toList();
        for (const QVariant& scheme : schemes) {
            if (scheme.typeId() == QMetaType::QString && scheme.toString().startsWith(QLatin1String("ksx")))
                return scheme.toString();
        }
        for (const QVariant& scheme : schemes) {
            if (scheme.typeId() == QMetaType::QString && !scheme.toString().startsWith(QLatin1String("fb")))
                return scheme.toString();
        }
    }
    return getBundleID();
}

QString KsxAppsGridItem::getAppVersion()
{
    return bundleInfo().value(QStringLiteral("CFBundleVersion")).toString();
}

QString KsxAppsGridItem::getBundleID()
{
    return bundleInfo().value(QStringLiteral("CFBundleIdentifier")).toString();
}

void KsxAppsGridItem::setInstalledAppChecker(InstalledAppChecker checker)
{
    // Passing an empty function restores the state where no app counts as installed.
    installedChecker() = std::move(checker);
}
