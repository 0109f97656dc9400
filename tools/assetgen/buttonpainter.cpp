/*
 * Paints the bundle's root button and bubble images from vector designs. Each design is a function
 * that draws in fixed design units, and the local draw helper scales the painter so those units
 * fill the requested pixel size; one design therefore yields both the tablet and the phone image.
 * recordButtons loops over the four record states, and otherButtons walks a table of names, sizes
 * and painters; both return name-image pairs in a fixed order. Shared helpers such as roundBadge,
 * movieIcon and gloveIcon are reused by several designs, and the ones that move the painter save
 * and restore its state so later strokes are unaffected.
 */
#include "buttonpainter.h"

#include "textpainter.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <functional>

namespace assetgen {

namespace {

// Outline colour shared by the designs in this file.
const QColor kInk(28, 24, 26);

// Draws a design made for a square of `design` units into a width x height image.
QImage draw(int width, int height, double designWidth, double designHeight,
            const std::function<void(QPainter&)>& paint)
{
    // Painting happens on a premultiplied image, which QPainter draws into fastest; the result is
    // converted to plain ARGB32 on return so callers get unpremultiplied pixels.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it is cleared first; everything outside the drawn
    // shapes must stay transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // The x and y scales are independent, so a design whose aspect differs from the target is
    // stretched. For example, 60 x 60 pixels from a 120-unit design scales by 0.5 on both axes.
    p.scale(width / designWidth, height / designHeight);
    paint(p);
    // The painter must end before the image is converted, or the conversion would read a device
    // that is still being painted.
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Record button states on a 120-unit square: 0 and 2 blink while recording, 1 is idle, 3 replays.
void recordButton(QPainter& p, int state)
{
    p.setPen(QPen(kInk, 5));
    p.setBrush(QColor(235, 235, 240));
    p.drawEllipse(QPointF(60, 60), 50, 50);
    // Any state other than 0, 1 or 2 falls to the default and draws the green play triangle;
    // recordButtons only asks for 0 to 3.
    switch (state) {
    // States 0 and 2 differ only in the dot's red, bright versus dark, so alternating between them
    // reads as a blink.
    case 0:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(240, 20, 30));
        p.drawEllipse(QPointF(60, 60), 34, 34);
        break;
    case 2:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 30, 36));
        p.drawEllipse(QPointF(60, 60), 34, 34);
        break;
    // In the idle state a smaller dot is raised to y 52, which leaves room for the label beneath
    // it.
    case 1:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(210, 30, 40));
        p.drawEllipse(QPointF(60, 52), 24, 24);
        TextPainter::drawCentred(p, QRectF(10, 78, 100, 24), QStringLiteral("REC"), 20, kInk);
        break;
    default:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 150, 70));
        p.drawPolygon(QPolygonF({QPointF(46, 34), QPointF(88, 60), QPointF(46, 86)}));
        break;
    }
}

// Draws a circle filling 90 percent of a size-unit square, with an outline 5 percent of the size
// wide, so the badge looks the same on a 40-unit or a 100-unit design.
void roundBadge(QPainter& p, double size, const QColor& fill)
{
    p.setPen(QPen(kInk, size * 0.05));
    p.setBrush(fill);
    p.drawEllipse(QPointF(size / 2, size / 2), size * 0.45, size * 0.45);
}

// Draws a white dot and bar on a blue badge, on a 40-unit design.
void infoIcon(QPainter& p)
{
    roundBadge(p, 40, QColor(60, 120, 220));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(20, 11.5), 2.6, 2.6);
    p.drawRoundedRect(QRectF(17.6, 16, 4.8, 15), 1.5, 1.5);
}

// Draws a rounded square with one white letter, on a 40-unit design.
void letterIcon(QPainter& p, const QColor& fill, const QString& letter)
{
    p.setPen(QPen(kInk, 2));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(3, 3, 34, 34), 7, 7);
    TextPainter::drawCentred(p, QRectF(3, 3, 34, 34), letter, 24, Qt::white);
}

// Draws a dark frame with five sprocket holes 8.5 units apart along the top and bottom edges, plus
// a gold play triangle, on a 50-unit design.
void movieIcon(QPainter& p)
{
    p.setPen(QPen(kInk, 2));
    p.setBrush(QColor(30, 30, 34));
    p.drawRoundedRect(QRectF(3, 8, 44, 34), 4, 4);
    p.setBrush(Qt::white);
    for (int i = 0; i < 5; ++i) {
        p.drawRect(QRectF(6 + i * 8.5, 10, 4, 4));
        p.drawRect(QRectF(6 + i * 8.5, 36, 4, 4));
    }
    p.setBrush(QColor(240, 200, 60));
    p.drawPolygon(QPolygonF({QPointF(20, 17), QPointF(33, 25), QPointF(20, 33)}));
}

// The gallery's button: a stack of video cards, the front one with a play mark. Unlike the desk's
// film strip for the user's own video, it says "many videos to browse".
void galleryIcon(QPainter& p)
{
    // The three cards are drawn back to front, each shifted 6 units left and down, so the light
    // front card covers the others.
    p.setPen(QPen(kInk, 2));
    p.setBrush(QColor(120, 140, 185));
    p.drawRoundedRect(QRectF(15, 4, 32, 24), 4, 4);
    p.setBrush(QColor(175, 190, 225));
    p.drawRoundedRect(QRectF(9, 10, 32, 24), 4, 4);
    p.setBrush(QColor(245, 245, 245));
    p.drawRoundedRect(QRectF(3, 17, 34, 28), 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(214, 40, 40));
    p.drawPolygon(QPolygonF({QPointF(15, 23), QPointF(27, 31), QPointF(15, 39)}));
}

// The tail points up near the right end. Uniting it with the body gives one outline, so no seam is
// stroked where they join.
void bubble(QPainter& p)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(4, 14, 526, 150), 28, 28);
    QPainterPath tail;
    tail.moveTo(470, 16);
    tail.lineTo(500, 0);
    tail.lineTo(500, 16);
    tail.closeSubpath();
    p.setPen(QPen(kInk, 4));
    p.setBrush(QColor(250, 250, 246, 235));
    // A fill alpha of 235 leaves the bubble slightly see-through.
    p.drawPath(path.united(tail));
}

void photosIcon(QPainter& p)
{
    p.setPen(QPen(kInk, 4));
    p.setBrush(QColor(250, 250, 250));
    p.drawRoundedRect(QRectF(6, 14, 84, 68), 8, 8);
    p.setBrush(QColor(110, 190, 240));
    p.drawRect(QRectF(14, 22, 68, 52));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 210, 60));
    p.drawEllipse(QPointF(66, 36), 7, 7);
    p.setBrush(QColor(60, 150, 70));
    p.drawPolygon(QPolygonF({QPointF(14, 74), QPointF(38, 44), QPointF(58, 74)}));
    p.drawPolygon(QPolygonF({QPointF(44, 74), QPointF(62, 52), QPointF(82, 74)}));
}

// The desk's button for the user's own video: a film on a round badge like the other desk buttons.
void userVideoIcon(QPainter& p)
{
    // The film's frame spans 3 to 47 units, centred at 25. Moving it by 22 and scaling by 1.12
    // centres it on the badge's middle: 25 x 1.12 + 22 = 50.
    roundBadge(p, 100, QColor(60, 120, 220));
    // Saving and restoring keeps the translate and scale from leaking into later drawing on the
    // same painter.
    p.save();
    p.translate(22, 22);
    p.scale(1.12, 1.12);
    movieIcon(p);
    p.restore();
}

void cameraIcon(QPainter& p)
{
    p.setPen(QPen(kInk, 4));
    p.setBrush(QColor(70, 74, 84));
    p.drawRoundedRect(QRectF(6, 26, 84, 56), 10, 10);
    // This small rectangle, drawn with the body's brush, forms the camera's top bump.
    p.drawRect(QRectF(30, 16, 30, 12));
    p.setBrush(QColor(200, 220, 240));
    p.drawEllipse(QPointF(48, 54), 19, 19);
    p.setBrush(QColor(30, 40, 60));
    p.drawEllipse(QPointF(48, 54), 10, 10);
}

void hornIcon(QPainter& p)
{
    roundBadge(p, 100, QColor(46, 155, 79));
    p.setPen(QPen(kInk, 4));
    p.setBrush(QColor(214, 40, 40));
    p.drawRoundedRect(QRectF(22, 44, 30, 18), 5, 5);
    p.setBrush(QColor(245, 245, 245));
    p.drawPolygon(QPolygonF({QPointF(52, 48), QPointF(80, 32), QPointF(80, 74), QPointF(52, 58)}));
    // These two short yellow strokes beside the horn's mouth use round caps.
    p.setPen(QPen(QColor(250, 230, 90), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(84, 40), QPointF(90, 34));
    p.drawLine(QPointF(86, 53), QPointF(93, 53));
}

// Draws a glove around (x, y) as a cuff, a fist and a thumb. When mirrored, a negative x scale
// flips it left to right, so two gloves can face each other.
void gloveIcon(QPainter& p, double x, double y, double scale, bool mirrored)
{
    p.save();
    p.translate(x, y);
    p.scale(mirrored ? -scale : scale, scale);
    p.setPen(QPen(kInk, 4));
    p.setBrush(QColor(220, 30, 36));
    p.drawRoundedRect(QRectF(-30, -12, 16, 26), 4, 4);
    p.drawEllipse(QPointF(2, 0), 20, 22);
    p.drawEllipse(QPointF(-6, -16), 9, 8);
    p.restore();
}

} // namespace

// Each state yields a 120-pixel "-120" image and then a 60-pixel one from the same 120-unit
// design, so the vector holds eight pairs.
std::vector<ButtonPainter::NamedImage> ButtonPainter::recordButtons()
{
    std::vector<NamedImage> out;
    for (int state = 0; state < 4; ++state) {
        // The state is captured by value, so the lambda stays valid across both draw calls.
        const auto paint = [state](QPainter& p) { recordButton(p, state); };
        out.emplace_back(QStringLiteral("RecButton%1-120.png").arg(state), draw(120, 120, 120, 120, paint));
        out.emplace_back(QStringLiteral("RecButton%1.png").arg(state), draw(60, 60, 120, 120, paint));
    }
    return out;
}

std::vector<ButtonPainter::NamedImage> ButtonPainter::otherButtons()
{
    std::vector<NamedImage> out;
    // Tablet name, phone name, tablet size, phone size, design size, picture.
    struct Item
    {
        const char* tablet;
        const char* phone;
        QSize tabletSize;
        QSize phoneSize;
        QSizeF design;
        std::function<void(QPainter&)> paint;
    };
    // Phone sizes are about half the tablet sizes. The design size sets the unit space each
    // painter draws in, so within a pair only the output size changes.
    const std::vector<Item> items{
        {"Info2Ipad.png", "Info2.png", {80, 80}, {40, 40}, {40, 40}, infoIcon},
        {"facebookT25Ipad.png",
         "facebookT25.png",
         {80, 80},
         {40, 40},
         {40, 40},
         [](QPainter& p) { letterIcon(p, QColor(59, 89, 152), QStringLiteral("f")); }},
        {"twitterT25Ipad.png",
         "twitterT25.png",
         {80, 80},
         {40, 40},
         {40, 40},
         [](QPainter& p) { letterIcon(p, QColor(29, 161, 242), QStringLiteral("t")); }},
        {"movieBlackIpad.png", "movieBlack.png", {50, 50}, {25, 25}, {50, 50}, galleryIcon},
        {"bubbleNewIpad.png", "bubbleNew.png", {534, 168}, {267, 84}, {534, 168}, bubble},
        {"btnOpenGalleryIpad.png", "btnOpenGallery.png", {100, 100}, {48, 48}, {100, 100}, userVideoIcon},
        {"PhotosIpad.png", "Photos.png", {96, 96}, {48, 48}, {96, 96}, photosIcon},
        {"CameraIpad.png", "Camera.png", {96, 96}, {48, 48}, {96, 96}, cameraIcon},
        {"btnQuibActionsIpad.png", "btnQuibActions.png", {100, 100}, {48, 48}, {100, 100}, hornIcon},
        {"btnDorvActionsIpad.png",
         "btnDorvActions.png",
         {100, 100},
         {48, 48},
         {100, 100},
         [](QPainter& p) {
             // The single glove is placed off centre and enlarged by 1.3 on the badge.
             roundBadge(p, 100, QColor(59, 66, 82));
             gloveIcon(p, 54, 50, 1.3, false);
         }},
        {"btnFightIpad.png",
         "btnFight.png",
         {100, 100},
         {48, 48},
         {100, 100},
         [](QPainter& p) {
             // There are two gloves, the second mirrored and set higher, so they meet across the
             // badge's middle.
             roundBadge(p, 100, QColor(240, 200, 60));
             gloveIcon(p, 36, 56, 1.0, false);
             gloveIcon(p, 64, 44, 1.0, true);
         }},
    };
    // Each item yields its tablet image first and then its phone image.
    for (const Item& item : items) {
        const QSizeF design = item.design;
        out.emplace_back(QString::fromLatin1(item.tablet),
                         draw(item.tabletSize.width(), item.tabletSize.height(), design.width(),
                              design.height(), item.paint));
        out.emplace_back(QString::fromLatin1(item.phone),
                         draw(item.phoneSize.width(), item.phoneSize.height(), design.width(),
                              design.height(), item.paint));
    }
    return out;
}

} // namespace assetgen
