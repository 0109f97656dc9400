#include "platform/ui/imagebutton.h"

#include <QApplication>
#include <QPainter>

#include <gtest/gtest.h>

// A round button pressed darkens its picture and nothing around it: the corners of its frame,
// outside the circle, stay as they were.
TEST(ImageButton, PressedStateKeepsTheButtonsOwnShape)
{
    QImage round(100, 100, QImage::Format_ARGB32);
    round.fill(Qt::transparent);
    {
        QPainter p(&round);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(240, 200, 60));
        p.drawEllipse(QRectF(0, 0, 100, 100));
    }
    QWidget backdrop;
    backdrop.resize(100, 100);
    backdrop.setAutoFillBackground(true);
    backdrop.setPalette(QPalette(QColor(200, 220, 255)));
    auto* button = new platform::ImageButton(&backdrop);
    button->setGeometry(0, 0, 100, 100);
    button->setImage(round);
    backdrop.show();

    const QImage up = backdrop.grab().toImage();
    button->setDown(true);
    const QImage down = backdrop.grab().toImage();
    for (QPoint corner : {QPoint(2, 2), QPoint(97, 2), QPoint(2, 97), QPoint(97, 97)}) {
        EXPECT_EQ(down.pixel(corner), up.pixel(corner)) << corner.x() << "," << corner.y();
    }
    EXPECT_LT(QColor(down.pixel(50, 50)).value(), QColor(up.pixel(50, 50)).value() - 10);
    button->setDown(false);
    EXPECT_EQ(backdrop.grab().toImage().pixel(50, 50), up.pixel(50, 50));
}

namespace {
// Every pixel a different colour, with transparency at the edges as a button's picture has.
QImage buttonPicture(QSize size, int seed)
{
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const int alpha = (x < 3 || y < 3) ? 0 : 255;
            image.setPixel(x, y,
                           qRgba((x * 7 + seed) % 256, (y * 11 + seed) % 256, (x * y + seed) % 256, alpha));
        }
    }
    return image;
}

// How many pixels of two pictures differ by more than rounding.
int differing(const QImage& a, const QImage& b)
{
    int off = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            off += std::abs(qRed(p) - qRed(q)) > 3 || std::abs(qGreen(p) - qGreen(q)) > 3 ||
                   std::abs(qBlue(p) - qBlue(q)) > 3;
        }
    }
    return off;
}
} // namespace

// In the window a button is painted through the window's scale whenever a frame around it
// changes: it draws what Qt's smoothed drawing of its picture would, from a copy scaled once,
// pressed or not, and a new picture is drawn anew.
TEST(ImageButton, DrawsItsPictureScaledOnceThroughAScaledPainter)
{
    const double scale = 1.25;
    const QSize size(60, 40);
    const QSize device = (QSizeF(size) * scale + QSizeF(6, 6)).toSize();
    auto paint = [&](auto&& draw) {
        QImage out(device, QImage::Format_ARGB32_Premultiplied);
        out.fill(QColor(30, 90, 160));
        QPainter p(&out);
        p.translate(2.25, 1.75); // edges off the pixels' centres, where rounding may go either way
        p.scale(scale, scale);
        draw(p);
        return out;
    };
    platform::ImageButton button;
    button.resize(size);
    for (int seed : {0, 101}) {
        SCOPED_TRACE(seed);
        const QImage picture = buttonPicture(size, seed);
        button.setImage(picture);
        const QImage expected = paint([&](QPainter& p) {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), picture);
        });
        const QImage drawn = paint([&](QPainter& p) { button.render(&p, QPoint(), QRegion(), {}); });
        EXPECT_EQ(differing(drawn, expected), 0);
        const qint64 scaled = button.pixelsScaled();
        EXPECT_GT(scaled, 0);
        EXPECT_EQ(paint([&](QPainter& p) { button.render(&p, QPoint(), QRegion(), {}); }), drawn);
        EXPECT_EQ(button.pixelsScaled(), scaled); // painted again: copied, not scaled

        button.setDown(true);
        const QImage pressed = paint([&](QPainter& p) { button.render(&p, QPoint(), QRegion(), {}); });
        const QPoint middle = device.width() / 2 * QPoint(1, 0) + device.height() / 2 * QPoint(0, 1);
        EXPECT_LT(QColor(pressed.pixel(middle)).value(), QColor(drawn.pixel(middle)).value());
        button.setDown(false);
    }
}
