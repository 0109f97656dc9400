/*
 * Turns the grid's provider strings into AdProvider values and turns ids back into keys for logs.
 * providerFromString lowercases the text and looks for an exact match among the fixed network
 * keys, then checks the two house-ad prefixes, whose remainder becomes the provider's address.
 * providersFromStrings applies it to a whole list and drops strings that match nothing. keyForId
 * searches the same table in reverse, then the two house-ad ids, and falls back to the id's
 * digits.
 */
#include "ads/adprovider.h"

#include <array>
#include <utility>

namespace {

// A grid key and the provider id it names.
struct Key
{
    const char* text;
    int id;
};

// Tested in this order; "inmobi3d" is a key of its own, not "inmobi" with a suffix.
constexpr std::array<Key, 11> kKeys{{{"admob", AdProvider::kAdMob},
                                     {"iad", AdProvider::kIAd},
                                     {"mobclix2", AdProvider::kMobclix},
                                     {"inmobi", AdProvider::kInMobi},
                                     {"inmobi3d", AdProvider::kInMobi3D},
                                     {"youmi", AdProvider::kYouMi},
                                     {"faad", AdProvider::kFAAD},
                                     {"chartboost", AdProvider::kChartBoost},
                                     {"flurryclips", AdProvider::kFlurryClips},
                                     {"millenialmedia", AdProvider::kMillennialMedia},
                                     {"ksxdefault", AdProvider::kKsxDefault}}};

const QString kPostPrefix = QStringLiteral("kestrixp:");
const QString kGetPrefix = QStringLiteral("kestrix:");

} // namespace

std::optional<AdProvider> AdProvider::providerFromString(const QString& text)
{
    const QString lower = text.toLower();
    for (const Key& key : kKeys) {
        if (lower == QLatin1String(key.text)) {
            // Fixed networks carry a null address.
            return AdProvider(key.id, QString());
        }
    }
    // The longer prefix first: "kestrixp:" also begins with "kestrix".
    if (lower.startsWith(kPostPrefix)) {
        return AdProvider(kKestrixPost, lower.mid(kPostPrefix.size()));
    }
    if (lower.startsWith(kGetPrefix)) {
        return AdProvider(kKestrix, lower.mid(kGetPrefix.size()));
    }
    return std::nullopt;
}

std::vector<AdProvider> AdProvider::providersFromStrings(const QStringList& list)
{
    std::vector<AdProvider> out;
    out.reserve(std::size_t(list.size()));
    for (const QString& text : list) {
        if (auto provider = providerFromString(text)) {
            out.push_back(std::move(*provider));
        }
    }
    return out;
}

QString AdProvider::keyForId(int providerId)
{
    for (const Key& key : kKeys) {
        if (key.id == providerId) {
            return QString::fromLatin1(key.text);
        }
    }
    if (providerId == kKestrixPost) {
        return QStringLiteral("kestrixp");
    }
    if (providerId == kKestrix) {
        return QStringLiteral("kestrix");
    }
    // An id with no key, such as 42, comes back as "42".
    return QString::number(providerId);
}
