/*
 * Renders stage frames by compositing pre-drawn layers: the constructor paints the backdrop, the
 * desk-and-TV foreground and two backdrop copies each holding one anchor at rest, and render()
 * copies the fitting cached image and adds only what differs. Layers go backdrop, underlay,
 * anchors, foreground, overlay, unless a card replaces the stage entirely. Every painter is first
 * set up by beginPoints, so all drawing here is in stage points.
 */
#include "stagerenderer.h"

#include "anchorpainter.h"
#include "textpainter.h"

#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

namespace assetgen {

namespace {

// Scales points to device pixels, 2 on the retina phone; all point-based drawing depends on this
// being applied first.
QPainter& beginPoints(QPainter& p, const StageLayout& layout)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.scale(layout.pixelScale(), layout.pixelScale());
    return p;
}

} // namespace

StageRenderer::StageRenderer(Device device) : m_layout(device)
{
    m_backdrop = blank();
    {
        QPainter p(&m_backdrop);
        beginPoints(p, m_layout);
        paintBackdrop(p);
    }
    // The foreground is transparent ARGB, so when it is laid over a frame only the desk and TV
    // cover what lies behind.
    m_foreground = QImage(m_layout.pixelSize(), QImage::Format_ARGB32_Premultiplied);
    m_foreground.fill(Qt::transparent);
    {
        QPainter p(&m_foreground);
        beginPoints(p, m_layout);
        paintForeground(p);
    }
    // copy() gives a separate image, so painting the resting anchor leaves m_backdrop bare for
    // later frames.
    m_withQuibAtRest = m_backdrop.copy();
    {
        QPainter p(&m_withQuibAtRest);
        beginPoints(p, m_layout);
        paintAnchor(p, Anchor::Quib, AnchorPose{});
    }
    m_withDorvAtRest = m_backdrop.copy();
    {
        QPainter p(&m_withDorvAtRest);
        beginPoints(p, m_layout);
        paintAnchor(p, Anchor::Dorv, AnchorPose{});
    }
}

QImage StageRenderer::blank() const
{
    QImage image(m_layout.pixelSize(), QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

QImage StageRenderer::render(const StageFrame& frame) const
{
    // A card is drawn alone on a black image, with no backdrop, anchors or foreground.
    if (frame.card) {
        QImage image = blank();
        QPainter p(&image);
        beginPoints(p, m_layout);
        frame.card(p, m_layout);
        return image;
    }
    const AnchorPose rest;
    const bool quibAtRest = frame.quib == rest;
    const bool dorvAtRest = frame.dorv == rest;
    QImage image;
    bool paintQuib = true;
    bool paintDorv = true;
    // An underlay must lie behind the anchors, so no cached anchor image can be used. Otherwise
    // one resting anchor comes from the cache, Quib first: with both at rest, m_withQuibAtRest is
    // copied and only Dorv is painted.
    if (frame.underlay) {
        image = m_backdrop.copy();
    } else if (quibAtRest) {
        image = m_withQuibAtRest.copy();
        paintQuib = false;
    } else if (dorvAtRest) {
        image = m_withDorvAtRest.copy();
        paintDorv = false;
    } else {
        image = m_backdrop.copy();
    }
    QPainter p(&image);
    beginPoints(p, m_layout);
    // save and restore keep the callback's pen, brush and transform changes away from the anchors.
    if (frame.underlay) {
        p.save();
        frame.underlay(p, m_layout);
        p.restore();
    }
    if (paintQuib) {
        paintAnchor(p, Anchor::Quib, frame.quib);
    }
    if (paintDorv) {
        paintAnchor(p, Anchor::Dorv, frame.dorv);
    }
    p.save();
    // m_foreground already holds device pixels, so the point scale is dropped; otherwise the
    // retina foreground would be drawn at twice its size.
    p.resetTransform();
    p.drawImage(0, 0, m_foreground);
    p.restore();
    if (frame.overlay) {
        p.save();
        frame.overlay(p, m_layout);
        p.restore();
    }
    return image;
}

void StageRenderer::paintAnchor(QPainter& p, Anchor anchor, const AnchorPose& pose) const
{
    p.save();
    // true combines the anchor transform with the point scale already set instead of replacing it.
    p.setTransform(m_layout.anchorTransform(anchor), true);
    AnchorPainter::paint(p, anchor, pose);
    p.restore();
}

void StageRenderer::paintBackdrop(QPainter& p) const
{
    const QSizeF size = m_layout.pointSize();
    const double w = size.width();
    const double h = size.height();
    QLinearGradient wall(0, 0, 0, h);
    wall.setColorAt(0.0, QColor(22, 36, 70));
    wall.setColorAt(1.0, QColor(48, 82, 128));
    p.fillRect(QRectF(0, 0, w, h), wall);

    // Light stripes on the studio wall, below the corner buttons.
    const double corner = m_layout.cornerButton();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 18));
    // The four faint stripes start 6% of the height below the corner-button square and repeat
    // every 9%.
    for (int i = 0; i < 4; ++i) {
        p.drawRect(QRectF(0, corner + 0.06 * h + i * 0.09 * h, w, 0.02 * h));
    }

    // A globe on the wall between the anchors.
    const QRectF quib = m_layout.body(Anchor::Quib);
    const QRectF dorv = m_layout.body(Anchor::Dorv);
    // The globe sits midway across the gap between the two body regions and midway down from
    // Quib's top to the desk top. Its radius of 0.36 of the gap makes it 0.72 of the gap wide.
    const QPointF globe((quib.right() + dorv.left()) / 2.0, (quib.top() + m_layout.deskTop()) / 2.0);
    const double r = (dorv.left() - quib.right()) * 0.36;
    QRadialGradient glow(globe, r * 1.4);
    glow.setColorAt(0.0, QColor(90, 160, 230, 150));
    glow.setColorAt(1.0, QColor(90, 160, 230, 0));
    p.setBrush(glow);
    p.drawEllipse(globe, r * 1.4, r * 1.4);
    p.setBrush(QColor(40, 90, 150));
    p.setPen(QPen(QColor(150, 200, 250), r * 0.03));
    p.drawEllipse(globe, r, r);
    p.setBrush(Qt::NoBrush);
    for (double k : {0.35, 0.7}) {
        p.drawEllipse(globe, r * k, r);
        p.drawLine(QPointF(globe.x() - r, globe.y() - r * k * 0.9),
                   QPointF(globe.x() + r, globe.y() - r * k * 0.9));
        p.drawLine(QPointF(globe.x() - r, globe.y() + r * k * 0.9),
                   QPointF(globe.x() + r, globe.y() + r * k * 0.9));
    }
    p.drawLine(QPointF(globe.x() - r, globe.y()), QPointF(globe.x() + r, globe.y()));

    // The show's sign across the top, clear of the corner buttons.
    const QRectF sign(w * 0.25, h * 0.03, w * 0.5, h * 0.11);
    p.setPen(QPen(QColor(240, 200, 80), h * 0.006));
    p.setBrush(QColor(150, 20, 30));
    p.drawRoundedRect(sign, h * 0.02, h * 0.02);
    TextPainter::drawCentred(p, sign, QStringLiteral("VELLUMCAST NEWS"), h * 0.052, QColor(250, 245, 230));
}

void StageRenderer::paintForeground(QPainter& p) const
{
    const QSizeF size = m_layout.pointSize();
    const double w = size.width();
    const double h = size.height();
    const double top = m_layout.deskTop();
    const double surface = h * 0.04;

    // A trapezoid widens from 4–96% to 1–99% of the width over a surface 4% of the height deep;
    // the front below it runs 2 points past the bottom edge.
    QPolygonF deskTop({QPointF(w * 0.04, top), QPointF(w * 0.96, top), QPointF(w * 0.99, top + surface),
                       QPointF(w * 0.01, top + surface)});
    p.setPen(QPen(QColor(20, 26, 40), h * 0.004));
    p.setBrush(QColor(206, 216, 228));
    p.drawPolygon(deskTop);
    QLinearGradient front(0, top + surface, 0, h);
    front.setColorAt(0.0, QColor(40, 76, 116));
    front.setColorAt(1.0, QColor(20, 40, 66));
    p.setBrush(front);
    p.drawRect(QRectF(w * 0.01, top + surface, w * 0.98, h - top - surface + 2));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(232, 190, 70));
    p.drawRect(QRectF(w * 0.01, top + surface + h * 0.02, w * 0.98, h * 0.012));

    // The TV set: its screen is exactly the rectangle the program plays its clips in.
    const QRectF screen = m_layout.tvScreen();
    const double bezel = w * 0.01;
    p.setPen(QPen(QColor(10, 10, 12), h * 0.004));
    p.setBrush(QColor(52, 54, 60));
    p.drawRoundedRect(screen.adjusted(-bezel, -bezel, bezel, bezel), bezel, bezel);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(14, 18, 22));
    p.drawRect(screen);
    TextPainter::drawCentred(p, screen, QStringLiteral("VC"), screen.height() * 0.3, QColor(40, 50, 62));
}

QByteArray StageRenderer::encodeJpeg(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Converted to opaque RGB32 first, because JPEG stores no alpha.
    image.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPG", kJpegQuality);
    return bytes;
}

QByteArray StageRenderer::encodePng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace assetgen
