// The provider strings of the grid's ad lists.

#include "ads/adprovider.h"

#include <gtest/gtest.h>

namespace {

// One row: the input text, the expected provider id or none, and the expected URL.
struct Case
{
    const char* text;
    std::optional<int> id;
    const char* url; // nullptr: no URL
};

class ProviderFromString : public ::testing::TestWithParam<Case>
{
};

TEST_P(ProviderFromString, GivesTheNetworkOrNone)
{
    const Case& c = GetParam();
    const auto provider = AdProvider::providerFromString(QString::fromUtf8(c.text));
    // Recognition must agree with the row; the ASSERT ends the test before an absent provider is
    // dereferenced.
    ASSERT_EQ(provider.has_value(), c.id.has_value()) << c.text;
    if (!provider) {
        return;
    }
    EXPECT_EQ(provider->providerId(), *c.id) << c.text;
    if (c.url) {
        EXPECT_EQ(provider->providerUrl(), QString::fromUtf8(c.url)) << c.text;
        // A URL row also requires a non-null string, so the address after a bare prefix is empty
        // but not null.
        EXPECT_FALSE(provider->providerUrl().isNull()) << c.text;
    } else {
        // Providers given without an address report a null URL.
        EXPECT_TRUE(provider->providerUrl().isNull()) << c.text;
    }
}

// Ids and URLs come from the table; house-ad rows check that the address is lower-cased along with
// the prefix match.
INSTANTIATE_TEST_SUITE_P(
    Table, ProviderFromString,
    ::testing::Values(
        // Every key, in any case.
        Case{"admob", 7, nullptr}, Case{"AdMob", 7, nullptr}, Case{"ADMOB", 7, nullptr},
        Case{"iad", 1, nullptr}, Case{"mobclix2", 3, nullptr}, Case{"inmobi", 2, nullptr},
        Case{"inmobi3d", 230, nullptr}, Case{"InMobi3D", 230, nullptr}, Case{"youmi", 8, nullptr},
        Case{"faad", 9, nullptr}, Case{"chartboost", 10, nullptr}, Case{"flurryclips", 11, nullptr},
        Case{"millenialmedia", 4, nullptr}, Case{"ksxdefault", 99, nullptr},
        // House-ad servers: the longer prefix wins, the address is what follows it, lower-cased.
        Case{"kestrixp:HTTP://Host:8080/Ad?Key=V", 6, "http://host:8080/ad?key=v"},
        Case{"kestrix:http://host/ad", 5, "http://host/ad"}, Case{"KESTRIX:http://h/", 5, "http://h/"},
        Case{"kestrix:", 5, ""}, Case{"kestrixp:", 6, ""},
        // Not recognised: spelling variants, blanks, prefixes of keys, near misses, nothing.
        Case{"millennialmedia", std::nullopt, nullptr}, Case{" admob", std::nullopt, nullptr},
        Case{"admob ", std::nullopt, nullptr}, Case{"adm", std::nullopt, nullptr},
        Case{"mobclix", std::nullopt, nullptr}, Case{"admob,inmobi", std::nullopt, nullptr},
        Case{"kestrixv:http://host/list", std::nullopt, nullptr}, Case{"kestrix", std::nullopt, nullptr},
        Case{"", std::nullopt, nullptr},
        Case{"\xc3\xa4"
             "dmob",
             std::nullopt, nullptr}));

TEST(ProvidersFromStrings, KeepsOrderAndDuplicatesAndDropsUnknownOnes)
{
    const auto list = AdProvider::providersFromStrings(
        {"inmobi", "nonsense", "admob", "inmobi", "", "kestrix:http://a/", "ksxdefault"});
    std::vector<int> ids;
    for (const auto& p : list) {
        ids.push_back(p.providerId());
    }
    // Unknown and empty strings are dropped without leaving gaps, and the second inmobi keeps its
    // own place.
    EXPECT_EQ(ids, (std::vector<int>{2, 7, 2, 5, 99}));
}

TEST(ProvidersFromStrings, AHugeListOrAHugeStringIsHandled)
{
    QStringList list;
    // Odd indices give admob. Even ones give runs of x up to 98 long, empty at multiples of 100,
    // and none of them is recognised, so exactly half of the 20000 survive.
    for (int i = 0; i < 20000; ++i) {
        list << (i % 2 ? QStringLiteral("admob") : QStringLiteral("x").repeated(i % 100));
    }
    EXPECT_EQ(AdProvider::providersFromStrings(list).size(), 10000u);
    const QString longUrl = QStringLiteral("kestrix:http://h/") + QStringLiteral("a").repeated(1 << 20);
    const auto p = AdProvider::providerFromString(longUrl);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->providerUrl().size(), (1 << 20) + 9);
}

} // namespace
