// A full-window ad that comes up under the pointer lets the click that was on its way reach the
// stage: it takes clicks only after its first half second.

#include "platform/ads/simulatedadscreen.h"
#include "support/virtualtime.h"

#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class SimulatedAdScreenTest : public VirtualTimeTest
{
};

TEST_F(SimulatedAdScreenTest, ClicksGoThroughForTheFirstHalfSecond)
{
    QWidget window;
    window.resize(400, 300);
    auto* record = new QPushButton("REC", &window);
    record->setGeometry(10, 10, 80, 80);
    window.show();
    int closed = 0;
    QPointer<platform::SimulatedAdScreen> ad = new platform::SimulatedAdScreen(
        &window, "net", "interstitial", QSize(400, 300), 0, [&closed] { ++closed; });
    const QPoint onRecord(50, 50);
    EXPECT_EQ(window.childAt(onRecord), record);
    advance(0.4);
    EXPECT_EQ(window.childAt(onRecord), record);
    advance(0.2);
    ASSERT_TRUE(ad);
    QWidget* hit = window.childAt(onRecord);
    EXPECT_TRUE(hit == ad || ad->isAncestorOf(hit));
    EXPECT_EQ(closed, 0);
    ad->dismiss(false);
}

} // namespace
