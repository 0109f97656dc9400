/*
 * Checks the share screen's widgets against picture files the tests write into the bundle
 * directory first. Each widget takes its size and place from those pictures and from the device
 * kind set through Device::setKind. The progress bar shows a sliding window of its fill art
 * through a mask. The share button sizes to its art and makes room for an icon only when one
 * loads. The close cross and the message place themselves on a parent panel, and the conversion
 * view stacks its label on a centred bar.
 */
#include "platform/ui/device.h"
#include "platform/ui/imageview.h"
#include "recording/sharing/convertingvideoview.h"
#include "recording/sharing/ksxprogressbar.h"
#include "recording/sharing/sharebutton.h"
#include "recording/sharing/shareclosebutton.h"
#include "recording/sharing/sharelabel.h"
#include "recording/sharing/sharemessage.h"
#include "support/virtualtime.h"

#include <QImage>
#include <QPointer>

#include <cmath>

using platform::Device;
using platform::DeviceKind;

class ShareWidgetsTest : public VirtualTimeTest
{
  protected:
    // The widgets load their pictures by name from the bundle directory, so a test writes them
    // before building a widget; a failed save stops the test.
    void writeImage(const QString& name, const QImage& image)
    {
        ASSERT_TRUE(image.save(bundleDir() + "/" + name));
    }
    void writeSolid(const QString& name, QSize size, QColor colour = Qt::gray)
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(colour);
        writeImage(name, image);
    }

    // A fill whose column x has the red value x, twice the mask's width, and a black mask with
    // one white column at `hiddenColumn`.
    void writeBarArt(const QString& fill, const QString& mask, int w, int h, int hiddenColumn)
    {
        // With red equal to x, the red value of a shown pixel tells which fill column it came
        // from; with w of 100 the largest red is 199, still within a byte, and the 2 * w columns
        // let the window slide a full mask width.
        QImage f(2 * w, h, QImage::Format_ARGB32);
        for (int x = 0; x < 2 * w; ++x) {
            for (int y = 0; y < h; ++y) {
                f.setPixel(x, y, qRgba(x, 0, 0, 255));
            }
        }
        writeImage(fill, f);
        QImage m(w, h, QImage::Format_ARGB32);
        m.fill(Qt::black);
        for (int y = 0; y < h; ++y) {
            m.setPixel(hiddenColumn, y, qRgb(255, 255, 255));
        }
        writeImage(mask, m);
    }
};

TEST_F(ShareWidgetsTest, ProgressSlidesTheFillWindowAndIgnoresValuesOutsideZeroToOne)
{
    const struct
    {
        DeviceKind device;
        const char* fill;
        const char* mask;
        QPoint origin;
    } devices[] = {{DeviceKind::Tablet, "pb-layer2Ipad.png", "pb-maskIpad.png", {26, 24}},
                   {DeviceKind::Phone, "pb-layer2-Land.png", "pb-mask-Land.png", {13, 12}}};
    constexpr int kW = 100;
    constexpr int kH = 6;
    for (const auto& d : devices) {
        Device::setKind(d.device);
        writeBarArt(d.fill, d.mask, kW, kH, 7);
        KsxProgressBar bar(QRect(0, 0, 390, 81));
        const auto* fill = bar.layerProgress();
        // imageChanges counts the fill's picture updates, so a refused progress value shows up as
        // no update at all rather than as a redraw of the same picture.
        int changes = fill->imageChanges();
        // Progress, then the red value of the first column shown: the fill's x there.
        const struct
        {
            double p;
            int firstColumn; // -1: nothing changes
        } cases[] = {{-0.1, -1},       {1.2, -1}, {std::nan(""), -1}, {0, kW}, {0.5, kW - 50},
                     {0.333, kW - 33}, {1, 0}};
        // Each case compares against the count left by the last accepted one, so the order
        // matters: the window starts at fill column 100 for 0, 50 for 0.5, 67 for 0.333 and 0 for
        // 1, so growing progress slides the fill leftwards under the mask.
        for (const auto& c : cases) {
            bar.setProgress(c.p);
            if (c.firstColumn < 0) {
                EXPECT_EQ(fill->imageChanges(), changes) << c.p;
                continue;
            }
            changes = fill->imageChanges();
            const QImage shown = fill->image();
            // The shown picture has the mask's 100 x 6 size, not the fill's 200 columns.
            ASSERT_EQ(shown.size(), QSize(kW, kH));
            EXPECT_EQ(qRed(shown.pixel(0, 0)), c.firstColumn) << c.p;
            EXPECT_EQ(qRed(shown.pixel(kW - 1, 0)), c.firstColumn + kW - 1) << c.p;
            EXPECT_EQ(qAlpha(shown.pixel(7, 2)), 0) << "the mask's light column shows the fill";
            EXPECT_EQ(qAlpha(shown.pixel(8, 2)), 255);
            EXPECT_EQ(fill->geometry(), QRect(d.origin, QSize(kW, kH)));
        }
        // The frame picture lies above the fill.
        EXPECT_GT(bar.children().indexOf(bar.layerBackground()), bar.children().indexOf(bar.layerProgress()));
    }
}

TEST_F(ShareWidgetsTest, AButtonTakesItsPictureSizeAndMakesRoomForAnExistingIcon)
{
    writeSolid("shareButtonLandscape.png", {206, 48});
    writeSolid("mailIcon.png", {30, 20});
    Device::setKind(DeviceKind::Phone);
    QWidget parent;
    // The frame is the art's 206 x 48 at the given origin; the 30 x 20 icon sits 10 in and (48 -
    // 20) / 2 = 14 down, and the title is inset 40 on both sides, the icon's right edge.
    auto* with = ShareButton::buttonWithText("Mail", "mailIcon.png", {22, 170}, &parent);
    EXPECT_EQ(with->geometry(), QRect(22, 170, 206, 48));
    auto* icon = with->findChild<platform::ImageView*>("shareButtonIcon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->geometry(), QRect(10, 14, 30, 20));
    EXPECT_EQ(with->titleEdgeInsets(), QMargins(40, 0, 40, 0));

    // An icon that cannot be loaded leaves no icon child and no title insets.
    auto* without = ShareButton::buttonWithText("Photos", "missingIcon.png", {250, 170}, &parent);
    EXPECT_EQ(without->findChild<platform::ImageView*>("shareButtonIcon"), nullptr);
    EXPECT_EQ(without->titleEdgeInsets(), QMargins());
    // A long title shrinks, never below 8 points.
    auto* longTitle = ShareButton::buttonWithText(QString(200, 'W'), "mailIcon.png", {0, 0}, &parent);
    EXPECT_DOUBLE_EQ(longTitle->titlePointSize(), 8);
    // 18 points is the size of a title that fits.
    EXPECT_DOUBLE_EQ(without->titlePointSize(), 18);
}

TEST_F(ShareWidgetsTest, TheCloseCrossSticksOutOfAPhonePanelOnly)
{
    writeSolid("mediaClose.png", {34, 34});
    writeSolid("mediaCloseIpad.png", {56, 56});
    Device::setKind(DeviceKind::Phone);
    // On the phone the cross sticks 4 past the panel's right edge and 2 above its top: 480 - 34 +
    // 4 = 450.
    std::unique_ptr<ShareCloseButton> phone(ShareCloseButton::buttonWithParentFrame(QRect(0, 50, 480, 320)));
    EXPECT_EQ(phone->geometry(), QRect(480 - 34 + 4, -2, 34, 34));
    Device::setKind(DeviceKind::Tablet);
    std::unique_ptr<ShareCloseButton> tablet(
        ShareCloseButton::buttonWithParentFrame(QRect(10, 50, 540, 620)));
    // On the tablet it stays inside, its right edge at the panel's 10 + 540 = 550 and its top at
    // 0.
    EXPECT_EQ(tablet->geometry(), QRect(10 + 540 - 56, 0, 56, 56));
}

TEST_F(ShareWidgetsTest, ClosingAMessageRemovesItThenRunsItsActionOnce)
{
    writeSolid("mediaCloseIpad.png", {56, 56});
    QWidget panel;
    // The QPointer turns null once the message is destroyed, which is how the test sees it gone.
    QPointer<ShareMessage> message = new ShareMessage(&panel);
    int runs = 0;
    bool removedFirst = false;
    message->loadViewsWithText("Mail was sent.", [&] {
        ++runs;
        // Recorded inside the action, so it shows the message had left its parent and was hidden
        // before the action ran.
        removedFirst = message && message->parent() == nullptr && !message->isVisible();
    });
    EXPECT_EQ(message->geometry(), QRect(0, 0, 540, 620));
    message->closeButton()->click();
    // A second close must not run the action again.
    message->buttonClicked();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(removedFirst);
    // The message goes through a deferred delete, so it is gone only once posted deletes are
    // processed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(message.isNull());

    QPointer<ShareMessage> plain = new ShareMessage(&panel);
    plain->loadViewsWithText("Your video was saved to Photos.");
    plain->closeButton()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(plain.isNull());
}

TEST_F(ShareWidgetsTest, TheConversionViewCentresItsBarWithTheLabelAboveIt)
{
    writeSolid("MainProgressIcon.png", {64, 40});
    for (DeviceKind kind : {DeviceKind::Tablet, DeviceKind::Phone}) {
        Device::setKind(kind);
        ConvertingVideoView view;
        view.loadViewWithIcon("MainProgressIcon.png");
        // Tablet bar 390 x 81, phone 277 x 41, each centred with integer halves of the leftover
        // space.
        const QSize bar = kind == DeviceKind::Tablet ? QSize(390, 81) : QSize(277, 41);
        const QSize panel = view.size();
        EXPECT_EQ(view.progressViewConvert()->geometry(),
                  QRect((panel.width() - bar.width()) / 2, (panel.height() - bar.height()) / 2, bar.width(),
                        bar.height()));
        // The label's bottom row is the one just above the bar, so they touch without overlapping.
        EXPECT_EQ(view.labelConvertingVideo()->geometry().bottom() + 1, view.progressViewConvert()->y());
        EXPECT_EQ(view.labelConvertingVideo()->width(), 200);
        auto* icon = view.findChild<platform::ImageView*>("convertingIcon");
        ASSERT_NE(icon, nullptr);
        // The icon keeps its 64 x 40 art size, centred across the view and 30 from its top.
        EXPECT_EQ(icon->geometry(), QRect(panel.width() / 2 - 32, 30, 64, 40));
    }
}
