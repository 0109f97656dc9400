/*
 * Paints the gallery images, each in a tablet and a phone size. Here draw does not scale: each
 * Paint function receives the target size and lays itself out in pixels as fractions of it, so
 * stroke widths and radii follow the image. images builds a table of fixed items and appends the
 * six tab buttons, from three places times two press states. It then draws every item at its
 * tablet size and its phone size.
 */
#include "gallerypainter.h"

#include "textpainter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <functional>

namespace assetgen {

namespace {

const QColor kInk(28, 24, 26);
const QColor kDesk(38, 52, 84);
const QColor kDeskLight(70, 92, 140);

using Paint = std::function<void(QPainter&, const QSizeF&)>;

QImage draw(QSize size, const Paint& paint)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // The size is handed to the painter instead of being applied as a transform, so each design
    // can place things by width or by height independently. That matters where tablet and phone
    // aspects differ, as with 226 x 768 versus 113 x 320.
    paint(p, QSizeF(size));
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

void column(QPainter& p, const QSizeF& s)
{
    QLinearGradient shade(0, 0, s.width(), 0);
    // A darker band over the left 8 percent shades the column's inner edge.
    shade.setColorAt(0, kDesk.darker(140));
    shade.setColorAt(0.08, kDesk);
    shade.setColorAt(1, kDeskLight);
    p.fillRect(QRectF(QPointF(0, 0), s), shade);
    p.setPen(QPen(QColor(255, 255, 255, 40), s.width() / 60));
    // Rules are drawn every twelfth of the height, inset 12 percent on each side; because they
    // start at one twelfth, none falls on the top edge.
    for (double y = s.height() / 12; y < s.height(); y += s.height() / 12)
        p.drawLine(QPointF(s.width() * 0.12, y), QPointF(s.width() * 0.88, y));
}

void closeButton(QPainter& p, const QSizeF& s)
{
    // A radius of half the height less the 2-pixel inset makes the ends fully round, giving a pill
    // shape.
    const double r = s.height() / 2 - 2;
    p.setPen(QPen(kInk, s.height() / 14));
    p.setBrush(QColor(200, 40, 44));
    p.drawRoundedRect(QRectF(2, 2, s.width() - 4, s.height() - 4), r, r);
    p.setPen(QPen(Qt::white, s.height() / 9, Qt::SolidLine, Qt::RoundCap));
    // The cross is centred at (h/2, h/2), so on a wider image it sits in the left square; the 64
    // and 32 sizes are square, so there it is the middle.
    const double c = s.height() / 2;
    const double k = s.height() * 0.2;
    p.drawLine(QPointF(c - k, c - k), QPointF(c + k, c + k));
    p.drawLine(QPointF(c - k, c + k), QPointF(c + k, c - k));
}

// One of the three stacked tab buttons; `place` 0 top, 1 middle, 2 bottom.
Paint tabButton(int place, bool pressed)
{
    return [place, pressed](QPainter& p, const QSizeF& s) {
        const double r = s.width() / 8;
        QPainterPath shape;
        // The top button is inset 2 pixels at the top, the middle one fills its full height, and
        // the bottom one loses 2 pixels at the foot; the middle one gets no rounding.
        const QRectF box(2, place == 0 ? 2 : 0, s.width() - 4, s.height() - (place == 1 ? 0 : 2));
        shape.addRoundedRect(box, place == 1 ? 0 : r, place == 1 ? 0 : r);
        // All four corners are rounded first, and a rectangle over the inner half then squares off
        // the edge that meets the next button. The top button keeps round top corners only, and
        // the bottom button round bottom corners only.
        if (place == 0)
            shape.addRect(QRectF(box.left(), box.center().y(), box.width(), box.height() / 2));
        if (place == 2)
            shape.addRect(QRectF(box.left(), box.top(), box.width(), box.height() / 2));
        // Winding fill plus simplified() merges the overlapping rectangle and rounded rectangle
        // into one outline, so no inner seam gets stroked.
        shape.setFillRule(Qt::WindingFill);
        QLinearGradient fill(0, 0, 0, s.height());
        fill.setColorAt(0, pressed ? QColor(220, 70, 60) : QColor(236, 236, 240));
        fill.setColorAt(1, pressed ? QColor(160, 30, 34) : QColor(190, 192, 200));
        p.setPen(QPen(kInk, s.width() / 60));
        p.setBrush(fill);
        p.drawPath(shape.simplified());
        if (place == 2) {
            // The My tab has no title: a heart says it.
            const double c = s.width() / 2;
            const double m = s.height() / 2;
            const double k = s.height() / 5;
            QPainterPath heart;
            // Two cubics run from the bottom point to a dip at m - 0.5k. Since k is a fifth of the
            // height, the heart scales with the button.
            heart.moveTo(c, m + k);
            heart.cubicTo(c - 2.2 * k, m - 0.2 * k, c - 0.9 * k, m - 1.6 * k, c, m - 0.5 * k);
            heart.cubicTo(c + 0.9 * k, m - 1.6 * k, c + 2.2 * k, m - 0.2 * k, c, m + k);
            p.setPen(Qt::NoPen);
            p.setBrush(pressed ? Qt::white : QColor(200, 40, 44));
            p.drawPath(heart);
        }
    };
}

void rowBackground(QPainter& p, const QSizeF& s)
{
    QLinearGradient fill(0, 0, 0, s.height());
    fill.setColorAt(0, QColor(250, 250, 252));
    fill.setColorAt(1, QColor(226, 230, 238));
    p.fillRect(QRectF(QPointF(0, 0), s), fill);
    p.setPen(QPen(QColor(170, 176, 190), 2));
    p.drawLine(QPointF(0, s.height() - 1), QPointF(s.width(), s.height() - 1));
}

// A thumb on a round badge, up or down.
Paint thumbButton(bool up)
{
    return [up](QPainter& p, const QSizeF& s) {
        // The smaller side is used, so the badge stays round in a non-square image.
        const double d = std::min(s.width(), s.height());
        p.setPen(QPen(kInk, d / 20));
        p.setBrush(up ? QColor(60, 160, 80) : QColor(200, 60, 50));
        p.drawEllipse(QRectF(d * 0.05, d * 0.05, d * 0.9, d * 0.9));
        p.save();
        // The thumb is drawn about the badge's centre, so a 180-degree turn gives thumbs-down from
        // the same three shapes.
        p.translate(d / 2, d / 2);
        if (!up)
            p.rotate(180);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(-d * 0.22, -d * 0.02, d * 0.12, d * 0.26), d * 0.03, d * 0.03);
        p.drawRoundedRect(QRectF(-d * 0.08, -d * 0.04, d * 0.3, d * 0.28), d * 0.06, d * 0.06);
        p.drawRoundedRect(QRectF(-d * 0.06, -d * 0.26, d * 0.1, d * 0.26), d * 0.05, d * 0.05);
        p.restore();
    };
}

void reportButton(QPainter& p, const QSizeF& s)
{
    const double d = std::min(s.width(), s.height());
    p.setPen(QPen(kInk, d / 20));
    p.setBrush(QColor(240, 190, 50));
    const QPolygonF sign(
        {QPointF(d * 0.5, d * 0.08), QPointF(d * 0.94, d * 0.88), QPointF(d * 0.06, d * 0.88)});
    p.drawPolygon(sign);
    // The text box starts at 30 percent of the height, which sets the mark low inside the
    // triangle.
    TextPainter::drawCentred(p, QRectF(0, d * 0.3, d, d * 0.55), QStringLiteral("!"), d * 0.5, kInk);
}

void miniThumb(QPainter& p, const QSizeF& s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 148, 0));
    const double w = s.width();
    const double h = s.height();
    // Width and height are used separately, so the mark stretches to the 39 x 31 or 19 x 17
    // aspect.
    p.drawRoundedRect(QRectF(0, h * 0.4, w * 0.28, h * 0.6), w * 0.05, w * 0.05);
    p.drawRoundedRect(QRectF(w * 0.32, h * 0.36, w * 0.66, h * 0.64), w * 0.12, w * 0.12);
    p.drawRoundedRect(QRectF(w * 0.36, 0, w * 0.24, h * 0.5), w * 0.1, w * 0.1);
}

void okButton(QPainter& p, const QSizeF& s)
{
    // The corner radius is a third of the height.
    const double r = s.height() / 3;
    QLinearGradient fill(0, 0, 0, s.height());
    fill.setColorAt(0, QColor(255, 226, 120));
    fill.setColorAt(1, QColor(236, 170, 40));
    p.setPen(QPen(kInk, s.height() / 16));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(2, 2, s.width() - 4, s.height() - 4), r, r);
}

} // namespace

std::vector<GalleryPainter::NamedImage> GalleryPainter::images()
{
    struct Item
    {
        QString tablet;
        QString phone;
        QSize tabletSize;
        QSize phoneSize;
        Paint paint;
    };
    std::vector<Item> items{
        {"menu-columnIpad.png", "menu-column.png", {226, 768}, {113, 320}, column},
        {"mediaCloseIpad.png", "mediaClose.png", {64, 64}, {32, 32}, closeButton},
        {"movie-backgroundIpad.png", "movie-background.png", {798, 320}, {367, 120}, rowBackground},
        {"thumbs-up-buttonIpad.png", "thumbs-up-button.png", {72, 72}, {34, 34}, thumbButton(true)},
        {"thumbs-down-buttonIpad.png", "thumbs-down-button.png", {72, 72}, {34, 34}, thumbButton(false)},
        {"report-buttonIpad.png", "report-button.png", {88, 88}, {44, 44}, reportButton},
        {"mini-thumbIpad.png", "mini-thumb.png", {39, 31}, {19, 17}, miniThumb},
        {"mediaOkButtonIpad.png", "mediaOkButton.png", {180, 64}, {90, 36}, okButton},
    };
    const char* const places[] = {"top", "middle", "bottom"};
    for (int place = 0; place < 3; ++place) {
        for (bool pressed : {false, true}) {
            // For example, place 0 pressed gives the stem "media-topbutton-press", followed by
            // "Ipad.png" or ".png".
            const QString stem =
                QStringLiteral("media-%1button%2").arg(QLatin1String(places[place]), pressed ? "-press" : "");
            items.push_back(
                {stem + "Ipad.png", stem + ".png", {180, 150}, {90, 64}, tabButton(place, pressed)});
        }
    }
    std::vector<NamedImage> out;
    // Output is tablet then phone for each item, with the fixed items first and the tab buttons
    // last.
    for (const Item& item : items) {
        out.emplace_back(item.tablet, draw(item.tabletSize, item.paint));
        out.emplace_back(item.phone, draw(item.phoneSize, item.paint));
    }
    return out;
}

} // namespace assetgen
