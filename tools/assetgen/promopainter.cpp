/*
 * Draws the art for the maker's library and the about screen as named images, plus the about
 * screen's fixed HTML page. Each picture is a Paint callable that draw runs on a fresh image of
 * the requested pixel size. Most shapes scale from d, the shorter side, so one callable serves
 * both the tablet ("ipad") and phone sizes. images() pairs each file name with its drawn image;
 * names with the kImages prefix belong to the library folder, the rest sit at the bundle root.
 */
#include "promopainter.h"

#include "textpainter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <functional>

namespace assetgen {

namespace {

const QColor kInk(28, 24, 26);
const QString kImages = QStringLiteral("KsxResources.bundle/images/");

using Paint = std::function<void(QPainter&, const QSizeF&)>;

// Opaque images start black in RGB32 and are returned as they are. The others are painted
// premultiplied and converted to straight ARGB32 at the end. p.end() releases the image before it
// is returned or converted.
QImage draw(QSize size, const Paint& paint, bool opaque = false)
{
    QImage image(size, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    image.fill(opaque ? Qt::black : Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    paint(p, QSizeF(size));
    p.end();
    return opaque ? image : image.convertToFormat(QImage::Format_ARGB32);
}

// The grid's backgrounds: a studio backdrop in the group's colour with soft spotlights.
Paint backdrop(QColor top, QColor bottom)
{
    // A vertical gradient, then two white glows centred on the top edge at 20% and 80% of the
    // width with a radius of 0.7 of the height. A dark rounded border inset 2 px goes on top, with
    // pen width/120 (4.5 px at 540 wide).
    return [top, bottom](QPainter& p, const QSizeF& s) {
        QLinearGradient fill(0, 0, 0, s.height());
        fill.setColorAt(0, top);
        fill.setColorAt(1, bottom);
        p.fillRect(QRectF(QPointF(0, 0), s), fill);
        for (double x : {0.2, 0.8}) {
            QRadialGradient spot(QPointF(s.width() * x, 0), s.height() * 0.7);
            spot.setColorAt(0, QColor(255, 255, 255, 60));
            spot.setColorAt(1, QColor(255, 255, 255, 0));
            p.fillRect(QRectF(QPointF(0, 0), s), spot);
        }
        p.setPen(QPen(QColor(0, 0, 0, 60), s.width() / 120));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(QPointF(2, 2), s - QSizeF(4, 4)), s.width() / 30, s.width() / 30);
    };
}

void closeButton(QPainter& p, const QSizeF& s)
{
    // Drawing within the d-by-d square keeps the circle round on a non-square size, pinned to the
    // top-left corner.
    const double d = std::min(s.width(), s.height());
    p.setPen(QPen(Qt::white, d / 14));
    p.setBrush(QColor(200, 40, 44));
    // The circle spans 76% of d, centred; the cross's arms run from 0.36d to 0.64d.
    p.drawEllipse(QRectF(d * 0.12, d * 0.12, d * 0.76, d * 0.76));
    p.setPen(QPen(Qt::white, d / 9, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(d * 0.36, d * 0.36), QPointF(d * 0.64, d * 0.64));
    p.drawLine(QPointF(d * 0.36, d * 0.64), QPointF(d * 0.64, d * 0.36));
}

void installBadge(QPainter& p, const QSizeF& s)
{
    const double d = std::min(s.width(), s.height());
    p.setPen(QPen(Qt::white, d / 12));
    p.setBrush(QColor(40, 160, 70));
    p.drawEllipse(QRectF(d * 0.06, d * 0.06, d * 0.88, d * 0.88));
    p.setPen(QPen(Qt::white, d / 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(
        QPolygonF({QPointF(d * 0.28, d * 0.52), QPointF(d * 0.44, d * 0.68), QPointF(d * 0.72, d * 0.34)}));
}

void giftBadge(QPainter& p, const QSizeF& s)
{
    const double d = std::min(s.width(), s.height());
    p.setPen(QPen(kInk, d / 16));
    p.setBrush(QColor(230, 60, 90));
    p.drawRect(QRectF(d * 0.16, d * 0.4, d * 0.68, d * 0.5));
    p.drawRect(QRectF(d * 0.1, d * 0.28, d * 0.8, d * 0.14));
    p.setBrush(QColor(250, 210, 60));
    p.drawRect(QRectF(d * 0.44, d * 0.28, d * 0.12, d * 0.62));
    p.drawEllipse(QRectF(d * 0.28, d * 0.1, d * 0.2, d * 0.18));
    p.drawEllipse(QRectF(d * 0.52, d * 0.1, d * 0.2, d * 0.18));
}

void sendBadge(QPainter& p, const QSizeF& s)
{
    const double d = std::min(s.width(), s.height());
    p.setPen(QPen(kInk, d / 16));
    p.setBrush(QColor(70, 140, 230));
    p.drawRoundedRect(QRectF(d * 0.1, d * 0.26, d * 0.8, d * 0.5), d * 0.06, d * 0.06);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, d / 14));
    p.drawPolyline(
        QPolygonF({QPointF(d * 0.14, d * 0.3), QPointF(d * 0.5, d * 0.56), QPointF(d * 0.86, d * 0.3)}));
}

Paint arrow(bool left)
{
    // Only the right-pointing triangle is drawn. The left arrow mirrors it about x = d/2 by
    // translating d and flipping x, and save/restore keep the flip from reaching later drawing.
    return [left](QPainter& p, const QSizeF& s) {
        const double d = std::min(s.width(), s.height());
        p.save();
        if (left) {
            p.translate(d, 0);
            p.scale(-1, 1);
        }
        p.setPen(QPen(kInk, d / 30));
        p.setBrush(QColor(250, 250, 250));
        p.drawPolygon(
            QPolygonF({QPointF(d * 0.38, d * 0.3), QPointF(d * 0.66, d * 0.5), QPointF(d * 0.38, d * 0.7)}));
        p.restore();
    };
}

Paint dot(bool full)
{
    return [full](QPainter& p, const QSizeF& s) {
        p.setPen(QPen(kInk, s.width() / 8));
        p.setBrush(full ? kInk : QColor(255, 255, 255, 200));
        // The ellipse is inset 1 px so the pen (width/8, about 2.4 px at 19) is not clipped.
        p.drawEllipse(QRectF(QPointF(1, 1), s - QSizeF(2, 2)));
    };
}

// Ten digits stacked, "1" to "9" then "0", each in a cell `pitch` apart.
QImage digitStrip(int cellWidth, int cellHeight, int pitch)
{
    // The last cell starts at 9 * pitch, so the height is pitch * 9 + cellHeight. For 36, 56, 100
    // that gives 36 x 956.
    return draw(QSize(cellWidth, pitch * 9 + cellHeight), [=](QPainter& p, const QSizeF&) {
        for (int cell = 0; cell < 10; ++cell) {
            // (cell + 1) % 10 puts "1" in cell 0 and "0" in cell 9.
            const QString digit = QString::number((cell + 1) % 10);
            const QRectF box(0, cell * pitch, cellWidth, cellHeight);
            QPainterPath path;
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setBold(true);
            // setPixelSize takes an int, so 56 * 0.8 = 44.8 becomes 44, and 28 * 0.8 becomes 22.
            font.setPixelSize(cellHeight * 0.8);
            const QFontMetricsF metrics(font);
            // Centred horizontally by the digit's advance; the baseline sits half a cap height
            // below the box centre, so the capitals are centred vertically.
            path.addText(box.center().x() - metrics.horizontalAdvance(digit) / 2,
                         box.center().y() + metrics.capHeight() / 2, font, digit);
            // The white stroke outlines each glyph at cellHeight/14 (4 px in 56-px cells) around
            // the dark fill.
            p.setPen(QPen(Qt::white, cellHeight / 14.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(kInk);
            p.drawPath(path);
        }
    });
}

Paint answerButton(QColor colour)
{
    return [colour](QPainter& p, const QSizeF& s) {
        QLinearGradient fill(0, 0, 0, s.height());
        // The top is the colour lightened to 130%, fading to the plain colour at the bottom;
        // corners use a third of the height.
        fill.setColorAt(0, colour.lighter(130));
        fill.setColorAt(1, colour);
        p.setPen(QPen(kInk, s.height() / 16));
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(QPointF(2, 2), s - QSizeF(4, 4)), s.height() / 3, s.height() / 3);
    };
}

void newBadge(QPainter& p, const QSizeF& s)
{
    const double d = std::min(s.width(), s.height());
    QPolygonF star;
    // 24 points alternate between radius 0.5d and 0.4d at 15-degree steps, giving a 12-pointed
    // star.
    for (int i = 0; i < 24; ++i) {
        const double r = (i % 2 ? 0.4 : 0.5) * d;
        const double a = i * 3.14159265 / 12;
        star << QPointF(d / 2 + r * std::cos(a), d / 2 + r * std::sin(a));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 40, 50));
    p.drawPolygon(star);
    TextPainter::drawCentred(p, QRectF(0, 0, d, d), QStringLiteral("NEW"), d * 0.28, Qt::white);
}

// The splash dialog's card: a rounded panel with a lighter band for the picture and text.
void splashCard(QPainter& p, const QSizeF& s)
{
    // The pen width, inset and corner radius are fixed pixels, not scaled, so small cards get
    // relatively heavier borders.
    p.setPen(QPen(kInk, 4));
    QLinearGradient fill(0, 0, 0, s.height());
    fill.setColorAt(0, QColor(255, 246, 214));
    fill.setColorAt(1, QColor(236, 214, 160));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(QPointF(3, 3), s - QSizeF(6, 6)), 24, 24);
}

Paint letterIcon(QColor colour, const QString& letter)
{
    return [colour, letter](QPainter& p, const QSizeF& s) {
        const double d = std::min(s.width(), s.height());
        p.setPen(QPen(kInk, d / 20));
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(d * 0.04, d * 0.04, d * 0.92, d * 0.92), d * 0.2, d * 0.2);
        TextPainter::drawCentred(p, QRectF(0, 0, d, d), letter, d * 0.6, Qt::white);
    };
}

void mailIcon(QPainter& p, const QSizeF& s)
{
    // Reuses letterIcon's orange tile with an empty letter, then draws a white envelope on it.
    letterIcon(QColor(240, 160, 40), QString())(p, s);
    const double d = std::min(s.width(), s.height());
    p.setPen(QPen(Qt::white, d / 16));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(d * 0.2, d * 0.3, d * 0.6, d * 0.4));
    p.drawPolyline(
        QPolygonF({QPointF(d * 0.2, d * 0.3), QPointF(d * 0.5, d * 0.52), QPointF(d * 0.8, d * 0.3)}));
}

} // namespace

std::vector<PromoPainter::NamedImage> PromoPainter::images()
{
    std::vector<NamedImage> out;
    // Every picture except the digit strips goes through this helper. Opaque is used only for the
    // ".jpg" tablet backgrounds.
    const auto add = [&out](const QString& name, QSize size, const Paint& paint, bool opaque = false) {
        out.emplace_back(name, draw(size, paint, opaque));
    };
    struct Backdrop
    {
        const char* name;
        QColor top;
        QColor bottom;
    };
    // Three colour groups, each drawn at three sizes: the tablet JPEG and the phone landscape and
    // portrait PNGs, so nine backgrounds.
    for (const Backdrop& b : {Backdrop{"default", QColor(70, 92, 140), QColor(30, 40, 70)},
                              Backdrop{"blue", QColor(60, 130, 210), QColor(20, 50, 110)},
                              Backdrop{"red", QColor(210, 70, 60), QColor(110, 24, 30)}}) {
        const Paint paint = backdrop(b.top, b.bottom);
        add(kImages + QStringLiteral("ipad-grid-bg-%1.jpg").arg(QLatin1String(b.name)), {540, 620}, paint,
            true);
        add(kImages + QStringLiteral("grid-bg-%1-landscape.png").arg(QLatin1String(b.name)), {480, 320},
            paint);
        add(kImages + QStringLiteral("grid-bg-%1.png").arg(QLatin1String(b.name)), {320, 480}, paint);
    }
    add(kImages + "ipad-close.png", {60, 60}, closeButton);
    add(kImages + "close.png", {44, 44}, closeButton);
    add(kImages + "install-iPad.png", {36, 36}, installBadge);
    add(kImages + "install.png", {28, 28}, installBadge);
    add(kImages + "gift-iPad.png", {40, 40}, giftBadge);
    add(kImages + "gift.png", {30, 30}, giftBadge);
    add(kImages + "send-iPad.png", {40, 40}, sendBadge);
    add(kImages + "send.png", {30, 30}, sendBadge);
    add(kImages + "ipad-arrow-left.png", {120, 120}, arrow(true));
    add(kImages + "ipad-arrow-right.png", {120, 120}, arrow(false));
    add(kImages + "arrow-left.png", {60, 60}, arrow(true));
    add(kImages + "arrow-right.png", {60, 60}, arrow(false));
    add(kImages + "ipad-dot-blank-black.png", {19, 19}, dot(false));
    add(kImages + "ipad-dot-full-black.png", {19, 19}, dot(true));
    add(kImages + "dot-blank-black.png", {13, 13}, dot(false));
    add(kImages + "dot-full-black.png", {13, 13}, dot(true));
    // The strips build their own image with digitStrip, so they are appended directly rather than
    // through add.
    out.emplace_back(kImages + "percents-forRaisingIpad.png", digitStrip(36, 56, 100));
    out.emplace_back(kImages + "percents-forRaising.png", digitStrip(18, 28, 50));

    add(kImages + "splash-advert-form.png", {540, 620}, splashCard);
    add(kImages + "wealth-splash-background.png", {320, 480}, splashCard);
    add(kImages + "New-Splash-LANDSCAPE.png", {480, 320}, splashCard);
    add(kImages + "splash-advert-new.png", {75, 75}, newBadge);
    add(kImages + "wealth-splash-new.png", {44, 44}, newBadge);
    add(kImages + "Yes.png", {200, 40}, answerButton(QColor(60, 160, 80)));
    add(kImages + "No.png", {200, 40}, answerButton(QColor(150, 150, 160)));
    add(kImages + "YesL.png", {228, 34}, answerButton(QColor(60, 160, 80)));
    add(kImages + "NoL.png", {228, 34}, answerButton(QColor(150, 150, 160)));

    // The about screen's icons have no kImages prefix, so they land at the bundle root, 50 and 40
    // px square.
    for (const auto& [size, suffix] : {std::pair{50, "50"}, std::pair{40, "40"}}) {
        add(QStringLiteral("facebook%1.png").arg(QLatin1String(suffix)), {size, size},
            letterIcon(QColor(59, 89, 152), QStringLiteral("f")));
        add(QStringLiteral("twitter%1.png").arg(QLatin1String(suffix)), {size, size},
            letterIcon(QColor(29, 161, 242), QStringLiteral("t")));
        add(QStringLiteral("mail%1.png").arg(QLatin1String(suffix)), {size, size}, mailIcon);
    }
    // Uses the same colours as the "default" grid group.
    add(QStringLiteral("aboutBackgroundLandscape.png"), {480, 320},
        backdrop(QColor(70, 92, 140), QColor(30, 40, 70)));
    return out;
}

QByteArray PromoPainter::aboutPage()
{
    // The maker's page is a path only: the about screen puts it on the maker's host the
    // program was given.
    return QByteArrayLiteral(
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>About</title>\n"
        "<style>body{font-family:sans-serif;color:#fff;background:transparent;margin:12px}"
        "h1{font-size:1.5em;margin:0 0 .4em}a{color:#ffd86b}</style></head>\n<body>\n"
        "<h1>Quib &amp; Dorv's news desk</h1>\n"
        "<p>Talk to the anchors: the one whose turn it is repeats what you said in a voice of its own, "
        "and the other one reacts. Poke them, tap them, swipe them, and record the show to keep it.</p>\n"
        "<p>Made by Kestrix. More of our apps: <a href=\"/store/kestrix\">our page</a>.</p>\n"
        "</body></html>\n");
}

} // namespace assetgen
