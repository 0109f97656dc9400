/*
 * Checks three small stage helpers: a fixed table that maps model strings to integer codes, an
 * observer that reports the installed reachability service's current status, and a label whose
 * vertical placement is measured by scanning a rendered image for dark rows. Each test builds its
 * own fakes or widgets, so the tests share no state.
 */
#include "platform/foundation/sharedinstance.h"
#include "platform/services/reachability.h"
#include "stage/reachabilityobserver.h"
#include "stage/uidevicehardware.h"
#include "stage/verticallyalignedlabel.h"

#include <gtest/gtest.h>

TEST(UIDeviceHardware, ModelCodes)
{
    // Unknown prefixes, a one-letter string, the empty string and "iPad1,1" are all expected to
    // map to 0.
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
    // The observer lives in the inner block, so it is destroyed before the fake stops being the
    // shared instance.
    platform::ScopedShared<platform::Reachability> installed(fake);
    {
        ReachabilityObserver observer;
        EXPECT_FALSE(observer.hasInternetReachability());
        // The answer must change after construction, so the observer cannot keep the status it saw
        // when it was made.
        fake.setStatus(platform::NetworkStatus::ReachableViaWiFi);
        EXPECT_TRUE(observer.hasInternetReachability());
        fake.setStatus(platform::NetworkStatus::ReachableViaWWAN);
        EXPECT_TRUE(observer.hasInternetReachability());
    }
}

// Where the label's ink lands: the first and last rows with dark pixels.
TEST(VerticallyAlignedLabel, DrawsItsTextAtTheTopTheMiddleOrTheBottom)
{
    VerticallyAlignedLabel label;
    label.resize(200, 100);
    label.setText(QStringLiteral("Breaking news"));
    QPalette palette = label.palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    label.setPalette(palette);
    // Auto-fill paints the white window colour under the text, so only the black text falls below
    // the gray threshold of 128.
    label.setAutoFillBackground(true);
    auto inkRows = [&label] {
        const QImage image = label.grab().toImage();
        int first = -1;
        int last = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // One dark pixel marks the row and the break skips the rest of it. first is set
                // only on the first dark row, and last on every dark row.
                if (qGray(image.pixel(x, y)) < 128) {
                    first = first < 0 ? y : first;
                    last = y;
                    break;
                }
            }
        }
        return std::pair{first, last};
    };
    const int lineHeight = label.fontMetrics().height();
    struct Case
    {
        int alignment;
        int top; // where the line's box begins
    };
    // Alignment 0 expects the line's box at the top, 1 and 5 in the middle, and 2 at the bottom.
    // With a 16-pixel line the middle box starts at (100 - 16) / 2 = 42.
    const Case cases[] = {
        {0, 0}, {1, (100 - lineHeight) / 2}, {2, 100 - lineHeight}, {5, (100 - lineHeight) / 2}};
    for (const Case& c : cases) {
        label.setVerticalAlignment(c.alignment);
        const auto [first, last] = inkRows();
        ASSERT_GE(first, 0) << "no text drawn with alignment " << c.alignment;
        EXPECT_GE(first, c.top) << c.alignment;
        // The ink may start below the box's top but must end within one line height of it, so the
        // check holds whatever the font's ascent.
        EXPECT_LE(last, c.top + lineHeight) << c.alignment;
    }
}
