#include "platform/ui/imageview.h"
#include "platform/ui/imagedifference.h"

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QGraphicsOpacityEffect>
#include <QWindow>

#include <gtest/gtest.h>

namespace {
class PaintCounter : public QObject
{
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        paints += e->type() == QEvent::Paint;
        return false;
    }
};
} // namespace

// The idle loop sets the same still picture over and over: only a new picture costs a redraw.
TEST(ImageView, RedrawsOnlyWhenThePictureChanges)
{
    QImage frame(64, 48, QImage::Format_RGB888);
    frame.fill(Qt::red);
    platform::ImageView view;
    view.resize(64, 48);
    view.show();
    for (int i = 0; i < 100 && !(view.windowHandle() && view.windowHandle()->isExposed()); ++i) {
        QApplication::processEvents();
    }
    PaintCounter counter;
    view.installEventFilter(&counter);
    view.setImage(frame);
    QApplication::processEvents();
    const int first = counter.paints;
    ASSERT_GE(first, 1);

    for (int i = 0; i < 5; ++i) {
        view.setImage(frame);
        QApplication::processEvents();
    }
    EXPECT_EQ(counter.paints, first);
    EXPECT_EQ(view.imageChanges(), 6); // every call still counts

    QImage next(64, 48, QImage::Format_RGB888);
    next.fill(Qt::blue);
    view.setImage(next);
    QApplication::processEvents();
    EXPECT_GT(counter.paints, first);
    EXPECT_EQ(QColor(view.grab().toImage().pixel(32, 24)), QColor(Qt::blue));
    EXPECT_EQ(view.image().format(), QImage::Format_RGB888); // what was set is what is read back
}

namespace {
class PaintRegion : public QObject
{
  public:
    QRegion painted;

  protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(e)->region();
        }
        return false;
    }
};

// A picture whose every pixel differs from its neighbours, so smoothing shows any miss.
QImage noise(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    quint32 state = 12345;
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            row[x] = 0xff000000u | (state >> 8);
        }
    }
    return image;
}
} // namespace

// Animation frames differ from the one before in a small part: only that part is drawn
// again, and it holds every pixel of the view that the new frame changes, at the scales a
// window shows the stage at.
TEST(ImageView, RedrawsOnlyThePartThatChanged)
{
    struct Case
    {
        QSize view;
        platform::ImageView::ContentMode mode;
    };
    const Case cases[] = {
        {{150, 113}, platform::ImageView::ContentMode::AspectFit},   // shrunk
        {{700, 400}, platform::ImageView::ContentMode::AspectFit},   // enlarged, letterboxed
        {{333, 500}, platform::ImageView::ContentMode::ScaleToFill}, // stretched unevenly
    };
    const QImage first = noise({400, 300});
    QImage second = first;
    for (int y = 120; y < 131; ++y) {
        for (int x = 200; x < 207; ++x) {
            second.setPixel(x, y, 0xff00ff00u);
        }
    }
    auto drawn = [](platform::ImageView& view) {
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        view.render(&image);
        return image;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.view.width() << "x" << c.view.height());
        platform::ImageView view;
        view.setContentMode(c.mode);
        view.resize(c.view);
        view.show();
        for (int i = 0; i < 100 && !(view.windowHandle() && view.windowHandle()->isExposed()); ++i) {
            QApplication::processEvents();
        }
        view.setImage(first);
        QApplication::processEvents();
        const QImage before = drawn(view);

        PaintRegion region;
        view.installEventFilter(&region);
        view.setImage(second);
        QApplication::processEvents();
        view.removeEventFilter(&region);
        const QRect redrawn = region.painted.boundingRect();
        EXPECT_LT(redrawn.width() * redrawn.height(), c.view.width() * c.view.height() / 10);
        const QImage after = drawn(view);
        int outside = 0;
        for (int y = 0; y < after.height(); ++y) {
            for (int x = 0; x < after.width(); ++x) {
                outside += before.pixel(x, y) != after.pixel(x, y) && !region.painted.contains(QPoint(x, y));
            }
        }
        EXPECT_EQ(outside, 0);
        EXPECT_FALSE(platform::differingRect(before, after).isEmpty());

        // The same pixels under another picture's name draw nothing.
        region.painted = QRegion();
        view.installEventFilter(&region);
        view.setImage(second.copy());
        QApplication::processEvents();
        EXPECT_TRUE(region.painted.isEmpty());

        // A frame that names the one shown before as its base, with where they differ, is
        // drawn again there without being compared, and shows what it should.
        QImage third = view.image();
        const QRect moved(40, 30, 5, 6);
        QPainter(&third).fillRect(moved, Qt::yellow);
        region.painted = QRegion();
        view.installEventFilter(&region);
        view.setImage(third, {view.image().cacheKey(), moved});
        QApplication::processEvents();
        view.removeEventFilter(&region);
        const QRect named = region.painted.boundingRect();
        EXPECT_FALSE(named.isEmpty());
        EXPECT_LT(named.width() * named.height(), c.view.width() * c.view.height() / 10);
        platform::ImageView fresh;
        fresh.setContentMode(c.mode);
        fresh.resize(c.view);
        fresh.setImage(third);
        EXPECT_EQ(drawn(view), drawn(fresh));
    }
}

// In the window the stage's views are painted through the window's scale: a view draws
// what Qt's own smoothed drawing of its picture would, at the same place, and a frame set
// later is drawn there too.
TEST(ImageView, DrawsThroughAScaledPainterWhatQtWouldDraw)
{
    struct Case
    {
        QSize picture;
        QSize view;
        double scale;
        QPointF offset;
    };
    const Case cases[] = {
        {{400, 300}, {400, 300}, 0.765625, {0, 0}},    // the stage in the window that opens
        {{101, 57}, {120, 60}, 0.765625, {3.25, 1.5}}, // a letterboxed picture at a fraction
        {{64, 48}, {64, 48}, 1.75, {0, 0}},            // enlarged, full screen on a large display
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.picture.width() << "x" << c.picture.height() << " at " << c.scale);
        const QSize device = (QSizeF(c.view) * c.scale + QSizeF(8, 8)).toSize();
        auto paint = [&](auto&& draw) {
            QImage out(device, QImage::Format_ARGB32_Premultiplied);
            out.fill(Qt::black);
            QPainter p(&out);
            p.translate(c.offset);
            p.scale(c.scale, c.scale);
            draw(p);
            return out;
        };
        platform::ImageView view;
        view.resize(c.view);
        QImage picture = noise(c.picture);
        for (int frame = 0; frame < 2; ++frame) {
            view.setImage(picture);
            const QImage drawn = paint([&](QPainter& p) { view.render(&p, QPoint(), QRegion(), {}); });
            const QRectF target =
                QRectF(QPointF(0, 0), QSizeF(c.picture).scaled(QSizeF(c.view), Qt::KeepAspectRatio))
                    .translated((c.view.width() -
                                 QSizeF(c.picture).scaled(QSizeF(c.view), Qt::KeepAspectRatio).width()) /
                                    2,
                                (c.view.height() -
                                 QSizeF(c.picture).scaled(QSizeF(c.view), Qt::KeepAspectRatio).height()) /
                                    2);
            const QImage expected = paint([&](QPainter& p) {
                p.setRenderHint(QPainter::SmoothPixmapTransform);
                p.drawImage(target, picture);
            });
            int off = 0;
            for (int y = 0; y < device.height(); ++y) {
                for (int x = 0; x < device.width(); ++x) {
                    const QRgb a = drawn.pixel(x, y);
                    const QRgb b = expected.pixel(x, y);
                    off += std::abs(qRed(a) - qRed(b)) > 3 || std::abs(qGreen(a) - qGreen(b)) > 3 ||
                           std::abs(qBlue(a) - qBlue(b)) > 3;
                }
            }
            EXPECT_EQ(off, 0) << "frame " << frame;
            // The next frame differs in a part.
            QPainter(&picture).fillRect(QRect(c.picture.width() / 2, c.picture.height() / 3, 9, 7),
                                        Qt::green);
        }
    }
}

// A repaint of several parts (a change partly hidden by a view above it, two anchors at once)
// draws each part as a repaint of the whole view would, and nothing outside them.
TEST(ImageView, DrawsEachExposedPartAndNothingElse)
{
    const QSize size(200, 150);
    const double scale = 0.765625;
    platform::ImageView view;
    view.resize(size);
    view.setImage(noise(size));
    const QSize device = (QSizeF(size) * scale + QSizeF(4, 4)).toSize();
    auto paint = [&](const QRegion& region) {
        QImage out(device, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::black);
        QPainter p(&out);
        p.scale(scale, scale);
        // Qt puts the region's bounding rectangle at the offset given.
        view.render(&p, region.boundingRect().topLeft(), region, {});
        return out;
    };
    // An L of two rectangles and one apart from them.
    const QRegion parts = QRegion(10, 10, 60, 40) + QRegion(10, 50, 30, 30) + QRegion(120, 80, 50, 50);
    const QImage whole = paint(QRegion(QRect(QPoint(0, 0), size)));
    const QImage partly = paint(parts);
    const QRegion onDevice = QTransform::fromScale(scale, scale).map(parts);
    // Pixels on the parts' edges may go either way with rounding; those a pixel away may not.
    auto around = [&](int x, int y) {
        int in = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                in += onDevice.contains(QPoint(x + dx, y + dy));
            }
        }
        return in;
    };
    int wrongInside = 0;
    int paintedOutside = 0;
    int inside = 0;
    for (int y = 0; y < device.height(); ++y) {
        for (int x = 0; x < device.width(); ++x) {
            const int in = around(x, y);
            if (in == 9) {
                ++inside;
                wrongInside += partly.pixel(x, y) != whole.pixel(x, y);
            } else if (in == 0) {
                paintedOutside += partly.pixel(x, y) != qRgb(0, 0, 0);
            }
        }
    }
    EXPECT_GT(inside, 2000);
    EXPECT_EQ(wrongInside, 0);
    EXPECT_EQ(paintedOutside, 0);
}

// The stage's frames are pictures without transparency that fill their view: while one
// shows, the view behind it is not painted again at each frame. A picture with
// transparency, one that leaves bars, or a view fading in lets what is behind show.
TEST(ImageView, APictureThatFillsItsViewHidesWhatIsBehind)
{
    struct Case
    {
        const char* name;
        QImage::Format format;
        QSize picture;
        bool fading;
        bool hides;
        QPoint look; // where what is behind shows, unless hidden
    };
    const Case cases[] = {
        {"opaque, filling", QImage::Format_RGB32, {200, 150}, false, true, {100, 75}},
        {"with transparency", QImage::Format_ARGB32_Premultiplied, {200, 150}, false, false, {100, 75}},
        {"letterboxed", QImage::Format_RGB32, {200, 100}, false, false, {100, 5}},
        {"fading", QImage::Format_RGB32, {200, 150}, true, false, {100, 75}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget stage;
        stage.resize(200, 150);
        platform::ImageView behind(&stage);
        behind.setGeometry(stage.rect());
        QImage backdrop(200, 150, QImage::Format_RGB32);
        backdrop.fill(Qt::darkBlue);
        behind.setImage(backdrop);
        platform::ImageView front(&stage);
        front.setGeometry(stage.rect());
        if (c.fading) {
            auto* fade = new QGraphicsOpacityEffect(&front);
            fade->setOpacity(0.5);
            front.setGraphicsEffect(fade);
        }
        QImage frame(c.picture, c.format);
        frame.fill(QColor(255, 0, 0, 128));
        front.setImage(frame);
        stage.show();
        for (int i = 0; i < 100 && !(stage.windowHandle() && stage.windowHandle()->isExposed()); ++i) {
            QApplication::processEvents();
        }
        QApplication::processEvents();
        PaintCounter counter;
        behind.installEventFilter(&counter);
        QImage next = frame.copy();
        next.fill(QColor(0, 255, 0, 128));
        front.setImage(next);
        QApplication::processEvents();
        EXPECT_EQ(counter.paints == 0, c.hides);
        const QColor shown = stage.grab().toImage().pixelColor(c.look);
        EXPECT_EQ(shown.blue() > 0, !c.hides) << shown.name().toStdString();
    }
}
