/*
 * Paints the TV's built-in clips frame by frame: the news intro and two promo clips. Each frame
 * function opens a fresh painter on a black image at the device's clip size through canvas, draws
 * in fixed 404 × 228 design units and ends the painter before returning the image. Each picture
 * depends only on the device and the frame index. Each clip's main movement finishes before frame
 * 30, while the intro's globe and the garden's petals keep turning.
 */
#include "tvclippainter.h"

#include "textpainter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace assetgen {

namespace {

constexpr int kClipFrames = 30;
constexpr double kPi = std::numbers::pi;

// Clips are designed on a 404 x 228 canvas and scaled to the device's clip size.
constexpr double kDesignWidth = 404.0;
constexpr double kDesignHeight = 228.0;

// Begins p on a new image, so each caller must end p before returning the image. The scale maps
// design units to clip pixels, for example 167/404 ≈ 0.41 by 94/228 ≈ 0.41 on the phone.
void canvas(Device device, QPainter& p, QImage& image)
{
    const DeviceFolders folders = foldersFor(device);
    image = QImage(folders.clipWidth, folders.clipHeight, QImage::Format_RGB32);
    image.fill(Qt::black);
    p.begin(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.scale(folders.clipWidth / kDesignWidth, folders.clipHeight / kDesignHeight);
}

// "VELLUMCAST NEWS" sliding in over a turning globe.
QImage newsIntro(Device device, int i)
{
    QImage image;
    QPainter p;
    canvas(device, p, image);
    QLinearGradient back(0, 0, 0, kDesignHeight);
    back.setColorAt(0, QColor(10, 30, 80));
    back.setColorAt(1, QColor(30, 80, 150));
    p.fillRect(QRectF(0, 0, kDesignWidth, kDesignHeight), back);
    const QPointF globe(202, 104);
    p.setPen(QPen(QColor(150, 210, 255), 3));
    p.setBrush(QColor(40, 100, 170));
    p.drawEllipse(globe, 70, 70);
    p.setBrush(Qt::NoBrush);
    for (int k = 0; k < 4; ++k) {
        // Four meridians a quarter cycle apart; the width 70·|cos(π·phase)| repeats every 30
        // frames, so the clip loops smoothly.
        const double phase = std::fmod(i / double(kClipFrames) + k / 4.0, 1.0);
        const double rx = 70 * std::abs(std::cos(phase * kPi));
        p.drawEllipse(globe, rx, 70.0);
    }
    p.drawLine(QPointF(132, 104), QPointF(272, 104));
    // The band slides in over frames 0 to 12: at frame 6 slide is 0.5 and the band's left edge is
    // at −202.
    const double slide = std::clamp(i / 12.0, 0.0, 1.0);
    const QRectF band(-kDesignWidth + slide * kDesignWidth, 150, kDesignWidth, 56);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(190, 20, 30));
    p.drawRect(band);
    TextPainter::drawCentred(p, band, QStringLiteral("VELLUMCAST NEWS"), 30, QColor(250, 245, 235));
    p.end();
    return image;
}

// Four puzzle pieces flying together into a square.
QImage puzzle(Device device, int i)
{
    QImage image;
    QPainter p;
    canvas(device, p, image);
    p.fillRect(QRectF(0, 0, kDesignWidth, kDesignHeight), QColor(250, 235, 200));
    // The pieces fly in straight lines from beyond the corners and lock into a 100 × 100 square at
    // frame 20; at frame 10 each is halfway.
    const double t = std::clamp(i / 20.0, 0.0, 1.0);
    const QColor colours[] = {QColor(230, 60, 60), QColor(60, 140, 230), QColor(250, 190, 40),
                              QColor(60, 180, 90)};
    const QPointF home[] = {QPointF(152, 34), QPointF(202, 34), QPointF(152, 84), QPointF(202, 84)};
    const QPointF from[] = {QPointF(-60, -60), QPointF(460, -60), QPointF(-60, 260), QPointF(460, 260)};
    for (int k = 0; k < 4; ++k) {
        const QPointF at = from[k] + (home[k] - from[k]) * t;
        p.setPen(QPen(QColor(40, 30, 30), 3));
        p.setBrush(colours[k]);
        p.drawRoundedRect(QRectF(at, QSizeF(50, 50)), 6, 6);
        p.drawEllipse(at + QPointF(50, 25), 9, 9);
    }
    TextPainter::drawCentred(p, QRectF(0, 150, kDesignWidth, 60), QStringLiteral("PUZZLE PARTY"), 34,
                             QColor(60, 40, 30));
    p.end();
    return image;
}

// A flower growing out of a pot.
QImage garden(Device device, int i)
{
    QImage image;
    QPainter p;
    canvas(device, p, image);
    p.fillRect(QRectF(0, 0, kDesignWidth, kDesignHeight), QColor(180, 225, 250));
    p.fillRect(QRectF(0, 170, kDesignWidth, 58), QColor(110, 180, 80));
    const double grow = std::clamp(i / 22.0, 0.0, 1.0);
    const QPointF base(120, 170);
    const QPointF top = base - QPointF(0, 110 * grow);
    p.setPen(QPen(QColor(40, 120, 40), 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(base, top);
    p.setPen(QPen(QColor(40, 30, 30), 2));
    // Petals appear once grow passes 0.4 (from frame 9) and reach radius 18 at frame 22; at frame
    // 16 grow is 0.727 and bloom is about 9.8.
    if (grow > 0.4) {
        const double bloom = (grow - 0.4) / 0.6 * 18.0;
        p.setBrush(QColor(240, 90, 140));
        for (int k = 0; k < 6; ++k) {
            const double a = k * kPi / 3.0 + i * 0.05;
            p.drawEllipse(top + QPointF(std::cos(a), std::sin(a)) * bloom, bloom * 0.6, bloom * 0.6);
        }
        p.setBrush(QColor(250, 210, 60));
        p.drawEllipse(top, bloom * 0.5, bloom * 0.5);
    }
    // The pot is drawn after the stem, so it covers the stem's base.
    p.setBrush(QColor(190, 90, 50));
    p.drawPolygon(QPolygonF({QPointF(95, 160), QPointF(145, 160), QPointF(138, 200), QPointF(102, 200)}));
    TextPainter::drawCentred(p, QRectF(180, 60, 210, 80), QStringLiteral("GARDEN\nGROW"), 34,
                             QColor(30, 80, 40));
    p.end();
    return image;
}

} // namespace

QStringList TvClipPainter::promoWords()
{
    return {QStringLiteral("puzzle"), QStringLiteral("garden")};
}

std::vector<TvClipPainter::Clip> TvClipPainter::clips(Device device)
{
    // Only the promo folders carry the size suffix; the intro folder has the same name on every
    // device.
    const QString suffix = QString::fromLatin1(foldersFor(device).clipSuffix);
    return {
        {QStringLiteral("newsIntro"), kClipFrames, newsIntro},
        {QStringLiteral("promo_puzzle") + suffix, kClipFrames, puzzle},
        {QStringLiteral("promo_garden") + suffix, kClipFrames, garden},
    };
}

} // namespace assetgen
