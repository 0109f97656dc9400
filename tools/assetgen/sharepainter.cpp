/*
 * Draws the share screens' images for tablet and phone: button, backdrop, text fields, progress
 * icons, service logos and a three-layer progress bar. canvas gives each painter a transparent
 * image and its pixel width and height, so every shape is computed from those. The progress bar's
 * frame, fill and mask all share the window size in the kTabletWindow and kPhoneWindow constants.
 * The frame leaves a transparent hole of that size, the fill is twice its width, and the mask
 * matches it. images() emits each tablet name before its phone name.
 */
#include "sharepainter.h"

#include "textpainter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <functional>

namespace assetgen {

namespace {

QImage canvas(int width, int height, const std::function<void(QPainter&, double w, double h)>& paint)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    paint(p, width, height);
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

void shareButton(QPainter& p, double w, double h)
{
    // The rectangle stops 2.5 px above the bottom, leaving a sliver under the border. Corners are
    // 0.3 of the height (20.4 px at 68).
    const QRectF r(1.5, 1.5, w - 3, h - 4);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(252, 252, 250));
    g.setColorAt(0.5, QColor(226, 230, 236));
    g.setColorAt(1, QColor(190, 198, 210));
    p.setPen(QPen(QColor(90, 104, 124), 2));
    p.setBrush(g);
    p.drawRoundedRect(r, h * 0.3, h * 0.3);
}

// An input field's well: dark, so the fields' light grey text reads on it.
void textField(QPainter& p, double w, double h)
{
    p.setPen(QPen(QColor(150, 170, 200), 1.5));
    p.setBrush(QColor(10, 18, 34, 220));
    p.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), 6, 6);
}

void backdrop(QPainter& p, double w, double h)
{
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(44, 70, 112));
    g.setColorAt(1, QColor(16, 26, 48));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0, 0, w, h), 14, 14);
    // Faint news-desk stripes, so the panel reads as part of the show.
    p.setBrush(QColor(255, 255, 255, 14));
    // Stripes 0.05h tall every 0.18h from 0.15h. At h = 620 they start at 93, 204.6, 316.2, 427.8
    // and 539.4: five stripes, as also at 320.
    for (double y = h * 0.15; y < h; y += h * 0.18) {
        p.drawRect(QRectF(0, y, w, h * 0.05));
    }
}

// The bar's frame: an opaque border around a transparent window where the fill shows.
void barFrame(QPainter& p, double w, double h, QRectF window)
{
    QPainterPath outer;
    outer.addRoundedRect(QRectF(1, 1, w - 2, h - 2), h * 0.45, h * 0.45);
    QPainterPath hole;
    hole.addRoundedRect(window, window.height() * 0.5, window.height() * 0.5);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(236, 238, 242));
    g.setColorAt(1, QColor(150, 158, 172));
    p.setPen(QPen(QColor(60, 70, 86), 2));
    p.setBrush(g);
    // Subtracting the window leaves a ring, so the window's pixels keep canvas's transparent fill.
    p.drawPath(outer.subtracted(hole));
}

// The fill, twice the window's width: striped on the left half, empty on the right, so that
// sliding it left fills the window from the left.
void barFill(QPainter& p, double w, double h)
{
    const double half = w / 2;
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(120, 200, 255));
    g.setColorAt(1, QColor(30, 110, 210));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRect(QRectF(0, 0, half, h));
    p.setBrush(QColor(255, 255, 255, 50));
    // Diagonal bands h/2 wide, one per h, starting at -h so the left edge is covered. The last
    // band can cross the half-way line.
    for (double x = -h; x < half; x += h) {
        p.drawPolygon(
            QPolygonF({QPointF(x, h), QPointF(x + h * 0.5, h), QPointF(x + h, 0), QPointF(x + h * 0.5, 0)}));
    }
    // Clearing the right half erases any band that spilled over, leaving that half fully
    // transparent.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.drawRect(QRectF(half, 0, half, h));
}

// Black where the fill shows, white around it.
void barMask(QPainter& p, double w, double h)
{
    p.fillRect(QRectF(0, 0, w, h), Qt::white);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // The pill fills the whole mask, so only its corners stay white.
    p.drawRoundedRect(QRectF(0, 0, w, h), h * 0.5, h * 0.5);
}

void filmIcon(QPainter& p, double w, double h)
{
    // The drawing uses a 100-unit design stretched to the canvas; both sizes are square, so the
    // scale is uniform.
    p.scale(w / 100, h / 100);
    p.setPen(QPen(QColor(30, 30, 36), 4));
    p.setBrush(QColor(70, 76, 90));
    p.drawRoundedRect(QRectF(10, 22, 80, 56), 8, 8);
    p.setBrush(QColor(240, 240, 240));
    for (int i = 0; i < 5; ++i) {
        p.drawRect(QRectF(16 + i * 15, 26, 8, 7));
        p.drawRect(QRectF(16 + i * 15, 67, 8, 7));
    }
    p.setBrush(QColor(250, 200, 60));
    p.drawPolygon(QPolygonF({QPointF(42, 38), QPointF(64, 50), QPointF(42, 62)}));
}

void photoIcon(QPainter& p, double w, double h)
{
    p.scale(w / 100, h / 100);
    p.setPen(QPen(QColor(40, 40, 40), 4));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(12, 16, 76, 68), 6, 6);
    p.setBrush(QColor(110, 190, 250));
    p.drawRect(QRectF(20, 24, 60, 44));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 150, 60));
    p.drawPolygon(
        QPolygonF({QPointF(20, 68), QPointF(42, 42), QPointF(58, 58), QPointF(66, 50), QPointF(80, 68)}));
    p.setBrush(QColor(255, 220, 60));
    p.drawEllipse(QPointF(68, 34), 6, 6);
}

void videoServiceLogo(QPainter& p, double w, double h)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(215, 30, 30));
    const double side = std::min(w, h);
    // The red box is 1.4 times the shorter side wide, centred. For 96 x 40 it is 56 wide starting
    // at x = 20, inset 2 px.
    const QRectF r((w - side * 1.4) / 2, (h - side) / 2, side * 1.4, side);
    p.drawRoundedRect(r.adjusted(2, 2, -2, -2), side * 0.25, side * 0.25);
    p.setBrush(Qt::white);
    const QPointF c = r.center();
    p.drawPolygon(QPolygonF({c + QPointF(-side * 0.15, -side * 0.22), c + QPointF(side * 0.25, 0),
                             c + QPointF(-side * 0.15, side * 0.22)}));
}

void socialLogo(QPainter& p, double w, double h)
{
    const double side = std::min(w, h);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(59, 89, 152));
    // A centred square of the shorter side, inset 2 px; at 96 x 40 that is 36 px starting at x =
    // 32.
    p.drawRoundedRect(QRectF((w - side) / 2 + 2, (h - side) / 2 + 2, side - 4, side - 4), side * 0.18,
                      side * 0.18);
    TextPainter::drawCentred(p, QRectF(0, 0, w, h), QStringLiteral("f"), int(side * 0.7), Qt::white);
}

} // namespace

std::vector<SharePainter::NamedImage> SharePainter::images()
{
    std::vector<NamedImage> out;
    // Draws one painter at the tablet size and the phone size, appending tablet first.
    auto both = [&out](const char* tablet, const char* phone, QSize t, QSize ph,
                       const std::function<void(QPainter&, double, double)>& paint) {
        out.emplace_back(QString::fromLatin1(tablet), canvas(t.width(), t.height(), paint));
        out.emplace_back(QString::fromLatin1(phone), canvas(ph.width(), ph.height(), paint));
    };
    both("shareButtonIpad.png", "shareButtonLandscape.png", {332, 68}, {206, 48}, shareButton);
    both("shareBackgroundIpad.png", "shareBackgroundLandscape.png", {540, 620}, {480, 320}, backdrop);
    // The frames are drawn separately because each device's window sits at its own position in the
    // bar.
    out.emplace_back(
        QStringLiteral("pb-layer1Ipad.png"), canvas(390, 81, [](QPainter& p, double w, double h) {
            barFrame(p, w, h, QRectF(kTabletWindowX, kTabletWindowY, kTabletWindowW, kTabletWindowH));
        }));
    out.emplace_back(
        QStringLiteral("pb-layer1-Land.png"), canvas(277, 41, [](QPainter& p, double w, double h) {
            barFrame(p, w, h, QRectF(kPhoneWindowX, kPhoneWindowY, kPhoneWindowW, kPhoneWindowH));
        }));
    // The fill is twice the window's width, and the mask below is exactly the window's size.
    both("pb-layer2Ipad.png", "pb-layer2-Land.png", {2 * kTabletWindowW, kTabletWindowH},
         {2 * kPhoneWindowW, kPhoneWindowH}, barFill);
    both("pb-maskIpad.png", "pb-mask-Land.png", {kTabletWindowW, kTabletWindowH},
         {kPhoneWindowW, kPhoneWindowH}, barMask);
    both("MainProgressIconIpad.png", "MainProgressIcon.png", {128, 128}, {64, 64}, filmIcon);
    both("PhotoProgressIconIpad.png", "PhotoProgressIcon.png", {128, 128}, {64, 64}, photoIcon);
    both("youtubeLogoIpad.png", "poweredByYouTube.png", {160, 100}, {96, 40}, videoServiceLogo);
    both("poweredByFBLogoIpad.png", "poweredByFacebook.png", {100, 100}, {96, 40}, socialLogo);
    both("shareSmallTextFieldIpad.png", "shareSmallTextField.png", {228, 36}, {160, 30}, textField);
    both("shareTitleTextFieldIpad.png", "shareTitleTextFieldLandscape.png", {400, 40}, {428, 30}, textField);
    both("shareDescriptionTextFieldIpad.png", "shareDescriptionTextFieldLandscape.png", {400, 150}, {428, 60},
         textField);
    return out;
}

} // namespace assetgen
