#include "platform/services/reachability.h"
#include "stage/reachabilityobserver.h"
#include "stage/uidevicehardware.h"
#include "stage/verticallyalignedlabel.h"

#include <gtest/gtest.h>

TEST(UIDeviceHardware, ModelCodes)
{
    const std::pair<const char*, int> cases[] = {{"iPhone1,1", 1}, {"iPhone3,1", 4}, {"iPod4,1", 8},
                                                 {"i386", 9},      {"iPad1,1", 0},   {"f", 0},
                                                 {"", 0},          {"Desktop1,1", 0}};
    for (const auto& [model, code] : cases) {
        EXPECT_EQ(UIDeviceHardware::codeForModel(model), code) << model;
    }
    EXPECT_EQ(UIDeviceHardware::platformString(), 0);
}

TEST(ReachabilityObserver, AnswersTheLiveStatus)
{
    platform::FakeReachability fake(platform::NetworkStatus::NotReachable);
    platform::Reachability::setShared(&fake);
    {
        ReachabilityObserver observer;
        EXPECT_FALSE(observer.hasInternetReachability());
        fake.setStatus(platform::NetworkStatus::ReachableViaWiFi);
        EXPECT_TRUE(observer.hasInternetReachability());
        fake.setStatus(platform::NetworkStatus::ReachableViaWWAN);
        EXPECT_TRUE(observer.hasInternetReachability());
    }
    platform::Reachability::setShared(nullptr);
}

TEST(VerticallyAlignedLabel, TextRectPerAlignment)
{
    VerticallyAlignedLabel label;
    const QRectF bounds(0, 0, 200, 100);
    const std::pair<int, double> cases[] = {{0, 0.0}, {1, 40.0}, {2, 80.0}, {5, 40.0}};
    for (const auto& [alignment, y] : cases) {
        label.setVerticalAlignment(alignment);
        EXPECT_DOUBLE_EQ(label.textRectForBounds(bounds, 20).y(), y) << alignment;
    }
}
