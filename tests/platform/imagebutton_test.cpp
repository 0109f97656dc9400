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
