// The about screen's page: its link to the maker's page follows the host the program was given.

#include "ksx/ksxhttpproxyhelper.h"
#include "promo/kestrixaboutviewcontroller.h"
#include "promotestsupport.h"

#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

namespace {

// TearDown clears the hosts because they are static and each test here sets them.
class AboutPage : public promotest::PromoTest
{
  protected:
    void TearDown() override
    {
        KsxHttpProxyHelper::setHosts(QString(), QString());
        PromoTest::TearDown();
    }
    // The address of the page's link whose text is `text`.
    static QString href(const QTextDocument& page, const QString& text)
    {
        // Walks every fragment of every block and returns the href of the first anchor whose text
        // equals text exactly. It returns an empty string when nothing matches.
        for (QTextBlock block = page.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (fragment.charFormat().isAnchor() && fragment.text() == text)
                    return fragment.charFormat().anchorHref();
            }
        }
        return {};
    }
};

TEST_F(AboutPage, OurPageIsOnTheMakersHostTheProgramWasGiven)
{
    loadGrid();
    struct Case
    {
        const char* primary;
        const char* fallback;
        bool fallbackActive;
        const char* expected;
    };
    // Only the third case marks the fallback active, so only that case expects the fallback host
    // in the address.
    const Case cases[] = {
        {"127.0.0.1:18080", "127.0.0.1:18081", false, "http://127.0.0.1:18080/store/kestrix"},
        {"maker.example:8123", "backup.example:9000", false, "http://maker.example:8123/store/kestrix"},
        // While the maker's host does not answer, its fallback serves the page.
        {"maker.example:8123", "backup.example:9000", true, "http://backup.example:9000/store/kestrix"},
    };
    for (const Case& c : cases) {
        KsxHttpProxyHelper::setHosts(c.primary, c.fallback);
        KsxHttpProxyHelper::setProxyFallbackActive(c.fallbackActive);
        opened.clear();
        KestrixAboutViewController about;
        // view() is called to build the page before its document is read.
        about.view();
        const QString link = href(*about.webView()->document(), "our page");
        ASSERT_FALSE(link.isEmpty());
        // Clicking sends the resolved address to opened. opened is cleared per case so each check
        // sees exactly one address.
        about.linkClicked(QUrl(link));
        EXPECT_EQ(opened, QStringList{c.expected}) << c.primary;
    }
    // The fallback flag is reset here because TearDown clears only the hosts.
    KsxHttpProxyHelper::setProxyFallbackActive(false);
}

TEST_F(AboutPage, AnAddressWithItsOwnHostStaysAsItIs)
{
    KsxHttpProxyHelper::setHosts("maker.example:8123", "backup.example:9000");
    EXPECT_EQ(KestrixAboutViewController::linkTarget(QUrl("https://www.example.com/a?b=1")).toString(),
              "https://www.example.com/a?b=1");
    EXPECT_EQ(KestrixAboutViewController::linkTarget(QUrl("store/kestrix")).toString(),
              "http://maker.example:8123/store/kestrix");
}

} // namespace
