#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// One ad network named in the grid's provider lists: its numeric id and, for the house-ad
// server, the server's address. Immutable.
class AdProvider
{
  public:
    enum Id {
        kIAd = 1,
        kInMobi = 2,
        kMobclix = 3,
        kMillennialMedia = 4,
        kKestrix = 5,
        kKestrixPost = 6,
        kAdMob = 7,
        kYouMi = 8,
        kFAAD = 9,
        kChartBoost = 10,
        kFlurryClips = 11,
        kKsxDefault = 99,
        kInMobi3D = 230,
    };

    AdProvider(int providerId, const QString& providerUrl)
        : m_providerId(providerId), m_providerUrl(providerUrl)
    {
    }

    // The provider a grid string names, or none for a string no network answers to. The key is
    // matched without regard to case; blanks are not trimmed.
    [[nodiscard]] static std::optional<AdProvider> providerFromString(const QString& text);
    // The providers of a list, in order, unknown strings dropped.
    [[nodiscard]] static std::vector<AdProvider> providersFromStrings(const QStringList& list);
    // The grid key of an id ("admob", "kestrixp", ...), for logs and traces.
    [[nodiscard]] static QString keyForId(int providerId);

    [[nodiscard]] int providerId() const { return m_providerId; }
    // The house-ad server's address for ids 5 and 6; a null string for every other id.
    [[nodiscard]] const QString& providerUrl() const { return m_providerUrl; }

    friend bool operator==(const AdProvider&, const AdProvider&) = default;

  private:
    int m_providerId;
    QString m_providerUrl;
};
