/*
 * Draws the share menu's panels and icons as named images at tablet and phone sizes. draw scales a
 * design size onto the output pixels, so each icon function paints once on a 48-unit square and is
 * rendered at 48 and 32 px. The panels use a design equal to their size, drawn at scale 1.
 * images() returns tablet/phone pairs in the order listed.
 */
#include "sharemenupainter.h"

#include "textpainter.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <functional>

namespace assetgen {

namespace {

const QColor kInk(28, 24, 26);

QImage draw(QSize size, QSizeF design, const std::function<void(QPainter&)>& paint)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Independent x and y factors. At 32 px the factor is 2/3, so the badge's 3..45 square becomes
    // 2..30.
    p.scale(size.width() / design.width(), size.height() / design.height());
    paint(p);
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// A dark studio curtain behind the menu.

void panel(QPainter& p, QSizeF size)
{
    // A translucent white fill with a brighter rim. The pen, inset and corner radius are fixed,
    // not scaled to the size.
    p.setPen(QPen(QColor(255, 255, 255, 120), 3));
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawRoundedRect(QRectF(QPointF(2, 2), size - QSizeF(4, 4)), 24, 24);
}

void badge(QPainter& p, const QColor& fill)
{
    p.setPen(QPen(kInk, 2));
    p.setBrush(fill);
    // Every icon starts from this 42-unit rounded square inset 3 units, on the 48-unit design.
    p.drawRoundedRect(QRectF(3, 3, 42, 42), 9, 9);
}

void playIcon(QPainter& p)
{
    badge(p, QColor(46, 155, 79));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(18, 12), QPointF(36, 24), QPointF(18, 36)}));
}

void photosIcon(QPainter& p)
{
    badge(p, QColor(250, 250, 250));
    p.setPen(Qt::NoPen);
    const QColor petals[] = {QColor(240, 80, 60), QColor(250, 190, 40), QColor(70, 180, 90),
                             QColor(60, 130, 230)};
    for (int i = 0; i < 4; ++i) {
        p.save();
        // Each petal lies above the centre (24, 24), and the turn places the four colours at
        // 90-degree steps.
        p.translate(24, 24);
        p.rotate(90.0 * i);
        p.setBrush(petals[i]);
        p.drawEllipse(QRectF(-5, -17, 10, 16));
        p.restore();
    }
}

void mailIcon(QPainter& p)
{
    badge(p, QColor(60, 140, 230));
    p.setPen(QPen(Qt::white, 3));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(11, 15, 26, 18));
    p.drawPolyline(QPolygonF({QPointF(11, 15), QPointF(24, 26), QPointF(37, 15)}));
}

void facebookIcon(QPainter& p)
{
    badge(p, QColor(59, 89, 152));
    // The text box sits 2 units lower than the badge, nudging the letter down.
    TextPainter::drawCentred(p, QRectF(3, 5, 42, 42), QStringLiteral("f"), 32, Qt::white);
}

void youtubeIcon(QPainter& p)
{
    badge(p, QColor(225, 30, 30));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(9, 14, 30, 20), 6, 6);
    p.setBrush(QColor(225, 30, 30));
    // A triangle in the badge's red painted over the white box reads as a cut-out play sign.
    p.drawPolygon(QPolygonF({QPointF(21, 18), QPointF(30, 24), QPointF(21, 30)}));
}

} // namespace

std::vector<ShareMenuPainter::NamedImage> ShareMenuPainter::images()
{
    std::vector<NamedImage> out;
    const auto sized = [](QSizeF s, void (*paint)(QPainter&, QSizeF)) {
        // The design equals the size, so the panel draws in plain pixels; toSize rounds to whole
        // pixels.
        return draw(s.toSize(), s, [s, paint](QPainter& p) { paint(p, s); });
    };
    out.emplace_back("share-background-portraitIpad.png", sized({440, 400}, panel));
    out.emplace_back("share-background-landscape.png", sized({470, 150}, panel));

    // Icons: tablet name, phone name, drawing on a 48-unit square.
    const std::vector<std::tuple<const char*, const char*, void (*)(QPainter&)>> icons{
        {"playIconIpad.png", "playIcon.png", playIcon},
        {"photosIconIpad.png", "photoIcon.png", photosIcon},
        {"mailIconIpad.png", "mailIcon.png", mailIcon},
        {"facebookIconIpad.png", "facebookIcon.png", facebookIcon},
        {"youtubeIconIpad.png", "youtubeIcon.png", youtubeIcon},
    };
    for (const auto& [tablet, phone, paint] : icons) {
        // The same function is drawn twice from the 48-unit design, at 48 px for the tablet name
        // and 32 px for the phone name.
        out.emplace_back(QString::fromLatin1(tablet), draw(QSize(48, 48), QSizeF(48, 48), paint));
        out.emplace_back(QString::fromLatin1(phone), draw(QSize(32, 32), QSizeF(48, 48), paint));
    }
    return out;
}

} // namespace assetgen
