// The news splash's picture as the server sent it: one the picture decoder refuses leaves the
// splash without its picture button, as an item without a picture has it, and a good one shows.

#include "ksxtestsupport.h"

#include "ksx/ksxnews.h"
#include "ksx/ksxnewsviewcontroller.h"
#include "platform/ui/imagebutton.h"
#include "platform/ui/viewcontroller.h"
#include "support/testpictures.h"

#include <QJsonObject>

namespace {

class NewsSplashPictureTest : public ::testing::Test, public KsxNewsDelegate
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning());
        KsxHttpProxyHelper::setHosts(server.primary, server.fallback);
        // A grid from an earlier launch: this launch may show a splash.
        QFile grid(KsxAppsGrid::dataFilePath());
        ASSERT_TRUE(grid.open(QIODevice::WriteOnly));
        grid.write("{}");
    }
    // The splash of the next launch after the item with this picture arrived, as shown.
    platform::ImageButton* splashPictureButton(const QByteArray& picture)
    {
        server.rule(server.primary, "/img/news/p_194.png",
                    {{"body", QString::fromLatin1(picture.toPercentEncoding())}});
        {
            KsxNews arrival;
            arrival.checkForNewsIfNeeded(this);
            arrival.processNewsData(
                QJsonObject{{"title", "New app"},
                            {"description", "free this week"},
                            {"url", "http://127.0.0.1:1/store/app?id=7"},
                            {"imageUrl", server.url(server.primary, "/img/news/p_194.png")},
                            {"appId", "ksxgamma"},
                            {"timestamp", "100"}});
            EXPECT_TRUE(ksxtest::waitUntil([] { return QFile::exists(KsxNews::dataSplashImagePath()); }));
        }
        manager = std::make_unique<KsxNews>();
        manager->checkForNewsIfNeeded(this);
        if (!manager->hasPendingNewsToShow())
            return nullptr;
        stage.view();
        manager->showPendingNews(&stage);
        EXPECT_TRUE(ksxtest::waitUntil([&] { return stage.modalViewController() != nullptr; }));
        return manager->dialog()
                   ? manager->dialog()->view()->findChild<platform::ImageButton*>("btnNewsImage")
                   : nullptr;
    }

    ksxtest::KsxEnvironment env{false};
    ksxtest::MakerApi server;
    platform::ViewController stage;
    std::unique_ptr<KsxNews> manager;
};

TEST_F(NewsSplashPictureTest, APictureTheDecoderRefusesLeavesTheSplashWithoutItsPicture)
{
    auto* button = splashPictureButton(hugePngHeader(30000));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(manager->loadedNewsItem()->newsUIImage.isNull());
    EXPECT_TRUE(button->isHidden());
    EXPECT_EQ(stage.modalViewController(), manager->dialog());
}

TEST_F(NewsSplashPictureTest, AGoodPictureShows)
{
    auto* button = splashPictureButton(pngOf(194));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(manager->loadedNewsItem()->newsUIImage.size(), QSize(194, 194));
    EXPECT_FALSE(button->isHidden());
}

} // namespace
