// The share menu: which buttons it offers and where, per device, mode and movie kind, and the
// tag it reports when a button is touched.

#include "recording/preshare.h"

#include "platform/foundation/paths.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/ui/device.h"
#include "recording/animrecording.h"
#include "recording/sharing/ksxborderlabel.h"
#include "recording/sharing/sharebutton.h"
#include "support/virtualtime.h"

#include <QAbstractButton>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <map>

namespace {

// Stands in for the menu's owner: every tag the menu reports is appended to tags in order, and
// imageMode is the answer to actionSheetImageMode, set before each menu is built because the cases
// show it changes which buttons appear.
struct Delegate : PreshareDelegate
{
    void preshareSelectedButton(int tag) override { tags.push_back(tag); }
    bool actionSheetImageMode() const override { return imageMode; }
    bool imageMode = false;
    std::vector<int> tags;
};

class PreshareTest : public VirtualTimeTest
{
  protected:
    // The menu's pictures come from the program's own bundle.
    void SetUp() override
    {
        // The base class's own setup runs first, then the bundle is pointed at the build's bundle
        // folder.
        VirtualTimeTest::SetUp();
        platform::Paths::setBundle(QStringLiteral(VELLUMCAST_BIN_DIR "/bundle"));
    }

    // Builds the menu for one case and returns the share buttons' positions by name.
    std::map<QString, QPoint> layout(bool tablet, bool imageMode, bool mp4)
    {
        // Device kind, movie kind and mode are all set before the Preshare is made, and the new
        // menu replaces (and destroys) the one from the previous case.
        platform::Device::setKind(tablet ? platform::DeviceKind::Tablet : platform::DeviceKind::Phone);
        recording.setIsFFmpegVideo(mp4);
        delegate.imageMode = imageMode;
        menu = std::make_unique<Preshare>(&delegate);
        (void)menu->view();
        std::map<QString, QPoint> out;
        for (QAbstractButton* b : {menu->btnPlay(), menu->btnSharePhotos(), menu->btnShareMail(),
                                   menu->btnShareFacebook(), menu->btnShareYoutube()}) {
            // A button the menu does not offer is null and is left out of the map, so a case's map
            // names exactly the buttons shown; in image mode there is no btnPlay, and without mp4
            // no btnSharePhotos.
            if (b) {
                out[b->objectName()] = b->pos();
            }
        }
        return out;
    }

    AnimRecording recording;
    // Makes recording the shared AnimRecording for the fixture's life, so the movie kind set on it
    // in layout is the one each menu sees.
    platform::ScopedShared<AnimRecording> shared{recording};
    Delegate delegate;
    std::unique_ptr<Preshare> menu;
};

TEST_F(PreshareTest, ButtonsArePlacedPerDeviceModeAndMovieKind)
{
    struct Case
    {
        bool tablet, image, mp4;
        std::map<QString, QPoint> share;
    };
    // Phone buttons fill two columns at x 22 and 250, rows 64 apart from y 170, left to right, so
    // dropping Photos moves Mail to (22, 170); tablet buttons stack in one column at x 104, rows
    // 84 apart, from y 250 with video or 220 in image mode.
    const Case cases[] = {
        {false,
         false,
         true,
         {{"btnSharePhotos", {22, 170}},
          {"btnShareMail", {250, 170}},
          {"btnShareFacebook", {22, 234}},
          {"btnShareYoutube", {250, 234}}}},
        {false,
         false,
         false,
         {{"btnShareMail", {22, 170}}, {"btnShareFacebook", {250, 170}}, {"btnShareYoutube", {22, 234}}}},
        {false,
         true,
         true,
         {{"btnSharePhotos", {22, 170}}, {"btnShareMail", {250, 170}}, {"btnShareFacebook", {22, 234}}}},
        {false, true, false, {{"btnShareMail", {22, 170}}, {"btnShareFacebook", {250, 170}}}},
        {true,
         false,
         true,
         {{"btnSharePhotos", {104, 250}},
          {"btnShareMail", {104, 334}},
          {"btnShareFacebook", {104, 418}},
          {"btnShareYoutube", {104, 502}}}},
        {true,
         false,
         false,
         {{"btnShareMail", {104, 250}}, {"btnShareFacebook", {104, 334}}, {"btnShareYoutube", {104, 418}}}},
        {true,
         true,
         true,
         {{"btnSharePhotos", {104, 220}}, {"btnShareMail", {104, 304}}, {"btnShareFacebook", {104, 388}}}},
        {true, true, false, {{"btnShareMail", {104, 220}}, {"btnShareFacebook", {104, 304}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.tablet ? "tablet" : "phone") << (c.image ? " image" : " video")
                                        << (c.mp4 ? " mp4" : " avi"));
        std::map<QString, QPoint> got = layout(c.tablet, c.image, c.mp4);
        std::map<QString, QPoint> want = c.share;
        // Only video mode offers the play button.
        if (!c.image) {
            want["btnPlay"] = c.tablet ? QPoint(104, 80) : QPoint(137, 50);
        }
        EXPECT_EQ(got, want);
        const QSize sheet = c.tablet ? QSize(540, 620) : QSize(480, 320);
        EXPECT_EQ(menu->sheet()->size(), sheet);
        // topRight of a QRect is its last pixel, so the close button ends flush with the sheet's
        // corner, e.g. (479, 0) on a phone.
        EXPECT_EQ(menu->btnClose()->geometry().topRight(), QPoint(sheet.width() - 1, 0));
        // The first share row sits 70 below the heading on a tablet (220 against 150, 250 against
        // 180) and 55 below on a phone (170 against 115).
        const int headingY = c.tablet ? (c.image ? 150 : 180) : 115;
        EXPECT_EQ(menu->label()->geometry(), QRect(0, headingY, sheet.width(), 50));
        EXPECT_EQ(menu->label()->text(), "Share to:");
        EXPECT_EQ(menu->btnShareMail()->size(), c.tablet ? QSize(332, 68) : QSize(206, 48));
        EXPECT_GT(qobject_cast<ShareButton*>(menu->btnShareMail())->titleEdgeInsets().left(), 0)
            << "the icon is there";
    }
}

TEST_F(PreshareTest, ATouchReportsItsButtonsTagWhenTheFingerLands)
{
    (void)layout(true, false, true);
    // Tags run 0 for close through 5 for YouTube, in the order the buttons are touched here.
    const std::vector<std::pair<QAbstractButton*, int>> buttons{
        {menu->btnClose(), 0},     {menu->btnPlay(), 1},          {menu->btnSharePhotos(), 2},
        {menu->btnShareMail(), 3}, {menu->btnShareFacebook(), 4}, {menu->btnShareYoutube(), 5},
    };
    for (const auto& [button, tag] : buttons) {
        const QPointF centre = QRectF(button->rect()).center();
        QMouseEvent down(QEvent::MouseButtonPress, centre, button->mapToGlobal(centre), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(button, &down);
        // The tag must already be there after the press alone, before any release is sent.
        ASSERT_FALSE(delegate.tags.empty());
        EXPECT_EQ(delegate.tags.back(), tag);
        // Dragging off and lifting outside reports nothing more.
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(-50, -50), button->mapToGlobal(QPointF(-50, -50)),
                       Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(button, &up);
    }
    // Exactly one tag per press, which shows neither the outside release nor anything else
    // reported more.
    EXPECT_EQ(delegate.tags, std::vector<int>({0, 1, 2, 3, 4, 5}));
}

} // namespace
