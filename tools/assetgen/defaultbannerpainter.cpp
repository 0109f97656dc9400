/*
 * Paints the two fallback banners. Each Design carries a file prefix, two sky colours, a title
 * colour and a tagline. banners pairs every design with every size and paints each pair through
 * paintBanner, which draws on a fixed 728 x 90 design scaled to the target. Names follow
 * "prefix-WxH.png", giving six images with the first design's three first.
 */
#include "defaultbannerpainter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace assetgen {

namespace {

struct Design
{
    const char* prefix;
    QColor top;
    QColor bottom;
    QColor accent;
    const char* tagline;
};

// One banner drawn on a 728 x 90 design and scaled into the target size: a cartoon head with an
// angry brow, the title and a tagline.
QImage paintBanner(const Design& d, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The two scales are independent. At 640 x 100, sx is about 0.88 and sy about 1.11, so that
    // size stretches the design vertically.
    const double sx = size.width() / 728.0;
    const double sy = size.height() / 90.0;
    p.scale(sx, sy);

    // The gradient runs in design units, top colour at y 0 to bottom colour at y 90, so it scales
    // with the banner.
    QLinearGradient sky(0, 0, 0, 90);
    sky.setColorAt(0, d.top);
    sky.setColorAt(1, d.bottom);
    p.fillRect(QRectF(0, 0, 728, 90), sky);

    // The head.
    p.setPen(QPen(QColor(40, 30, 20), 2.5));
    p.setBrush(QColor(246, 205, 160));
    p.drawEllipse(QPointF(52, 47), 34, 36);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(40, 42), 8, 9);
    p.drawEllipse(QPointF(64, 42), 8, 9);
    p.setBrush(QColor(40, 30, 20));
    p.drawEllipse(QPointF(42, 44), 3.5, 3.5);
    p.drawEllipse(QPointF(62, 44), 3.5, 3.5);
    // Round-capped strokes slanting down toward the nose make the angry brow.
    p.setPen(QPen(QColor(40, 30, 20), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(30, 28), QPointF(48, 34));
    p.drawLine(QPointF(74, 28), QPointF(56, 34));
    QPainterPath mouth;
    mouth.moveTo(38, 68);
    mouth.quadTo(52, 58, 66, 68);
    // The mouth is an open curve; with a brush still set it would be drawn filled.
    p.setBrush(Qt::NoBrush);
    p.drawPath(mouth);

    // The title and the tagline.
    QFont title;
    title.setBold(true);
    title.setPixelSize(40);
    p.setFont(title);
    // A translucent black copy, offset 2 units right and down, is drawn first as a shadow, and the
    // accent-coloured title goes over it.
    p.setPen(QColor(0, 0, 0, 110));
    p.drawText(QRectF(112, 6, 600, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quib's Revenge"));
    p.setPen(d.accent);
    p.drawText(QRectF(110, 4, 600, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quib's Revenge"));
    QFont small;
    small.setPixelSize(20);
    p.setFont(small);
    p.setPen(Qt::white);
    p.drawText(QRectF(112, 54, 600, 30), Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(d.tagline));
    // The image is returned in its premultiplied format, with no conversion.
    p.end();
    return image;
}

} // namespace

std::vector<DefaultBannerPainter::NamedImage> DefaultBannerPainter::banners()
{
    const Design designs[] = {
        {"Quibs-revenge", QColor(34, 66, 110), QColor(16, 30, 54), QColor(250, 214, 90),
         "The anchors are back. Free from the maker."},
        {"Quibs-revenge2", QColor(120, 36, 36), QColor(54, 14, 14), QColor(255, 236, 160),
         "Dorv had it coming. Get it free!"},
    };
    // Tablet, retina phone and phone sizes, painted in that order for each design.
    const QSize sizes[] = {{728, 90}, {640, 100}, {320, 50}};
    std::vector<NamedImage> out;
    for (const Design& d : designs) {
        for (const QSize& s : sizes) {
            out.emplace_back(QStringLiteral("%1-%2x%3.png")
                                 .arg(QString::fromLatin1(d.prefix))
                                 .arg(s.width())
                                 .arg(s.height()),
                             paintBanner(d, s));
        }
    }
    return out;
}

} // namespace assetgen
