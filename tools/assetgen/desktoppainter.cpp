#include "desktoppainter.h"

#include "textpainter.h"

#include <QPainter>

#include <cmath>

namespace assetgen {

namespace {

const QColor kInk(28, 24, 26);
const QColor kNavy(16, 28, 66);
const QColor kGold(222, 178, 74);
const QColor kRed(178, 24, 34);
const QColor kGlobe(110, 170, 235);

// The studio in a tile: the navy backdrop with its gold frame, the globe, and the red NEWS
// banner, on a 256-unit square.
void icon(QPainter& p)
{
    p.setPen(QPen(kGold, 10));
    p.setBrush(kNavy);
    p.drawRoundedRect(QRectF(10, 10, 236, 236), 40, 40);
    p.setPen(QPen(kGlobe, 5));
    p.setBrush(QColor(40, 70, 140));
    const QPointF centre(128, 104);
    p.drawEllipse(centre, 70, 70);
    p.setBrush(Qt::NoBrush);
    // The two narrower ellipses, each with the full 70 radius in height, are the globe's
    // meridians.
    for (double w : {26.0, 52.0}) {
        p.drawEllipse(centre, w, 70);
    }
    for (double dy : {-42.0, 0.0, 42.0}) {
        // Each parallel's half-length is the circle's half-chord at offset dy, so its ends touch
        // the rim. At dy 42 that is sqrt(4900 - 1764) = 56.
        const double half = std::sqrt(70.0 * 70.0 - dy * dy);
        p.drawLine(QPointF(centre.x() - half, centre.y() + dy), QPointF(centre.x() + half, centre.y() + dy));
    }
    p.setPen(QPen(kGold, 6));
    p.setBrush(kRed);
    p.drawRoundedRect(QRectF(34, 158, 188, 58), 12, 12);
    TextPainter::drawCentred(p, QRectF(34, 160, 188, 54), QStringLiteral("NEWS"), 40, Qt::white);
}

// The grid button: a round blue badge with the grid's nine tiles, on a 120-unit square.
void gridButton(QPainter& p)
{
    p.setPen(QPen(kInk, 6));
    p.setBrush(QColor(36, 104, 196));
    p.drawEllipse(QPointF(60, 60), 54, 54);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // The tiles are 15 units on a 19-unit pitch, leaving 4-unit gaps; three of them span
            // 33 to 86, centred at 59.5 on the 60-unit middle.
            p.drawRoundedRect(QRectF(33 + col * 19, 33 + row * 19, 15, 15), 3, 3);
        }
    }
}

QImage draw(int size, double design, void (*paint)(QPainter&))
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // One factor serves both axes because the image and the design are both square; 60 pixels from
    // the 120-unit design halves it.
    p.scale(size / design, size / design);
    paint(p);
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

std::vector<DesktopPainter::NamedImage> DesktopPainter::images()
{
    return {
        {QStringLiteral("vellumcast.png"), draw(256, 256, icon)},
        {QStringLiteral("StandIn/gridbtn_60.png"), draw(60, 120, gridButton)},
        {QStringLiteral("StandIn/gridbtn_120.png"), draw(120, 120, gridButton)},
    };
}

QByteArray DesktopPainter::desktopEntry()
{
    // This is fixed text. Icon and Exec use the same base name as the "vellumcast.png" image.
    return QByteArrayLiteral("[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Vellumcast\n"
                             "GenericName=Talking news desk\n"
                             "Comment=Two cartoon anchors repeat what you say in their own voices\n"
                             "Exec=vellumcast\n"
                             "Icon=vellumcast\n"
                             "Terminal=false\n"
                             "Categories=AudioVideo;Audio;Game;\n"
                             "StartupWMClass=vellumcast\n");
}

} // namespace assetgen
