/*
 * Builds the frames of four stage animations, one StageFrame per frame number, either by setting
 * anchor poses or by attaching card or overlay painter callbacks. folders() pairs each folder name
 * with a frame count and the function that builds frame i. The callbacks capture only the frame
 * number or values derived from it, so a frame's picture depends on nothing but that number and
 * the layout it is painted into. Snow seeds its generator from the frame number, so every run
 * draws the same blocks.
 */
#include "showanimations.h"

#include "anchorpainter.h"
#include "stageeffects.h"
#include "textpainter.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace assetgen {

namespace {

constexpr double kPi = std::numbers::pi;

// Quadratic ease-out, fast at first and slow at the end: t=0.5 gives 0.75, and t is clamped so
// values past 1 stay at 1.
double easeOut(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return 1.0 - (1.0 - t) * (1.0 - t);
}

// The opening title: rays turning behind the show's name, which grows by `zoom`.
void titleCard(QPainter& p, const StageLayout& layout, double zoom, double rays, double opacity)
{
    const QSizeF size = layout.pointSize();
    const QPointF centre(size.width() / 2, size.height() / 2);
    p.setOpacity(opacity);
    // The gradient's radius is 0.7 of the width, bright red in the middle and dark at the edges.
    QRadialGradient back(centre, size.width() * 0.7);
    back.setColorAt(0.0, QColor(200, 40, 50));
    back.setColorAt(1.0, QColor(40, 10, 30));
    p.fillRect(QRectF(QPointF(0, 0), size), back);
    p.save();
    p.translate(centre);
    // Twelve wedges turned 30 degrees apart cover the full circle evenly; each spans ±0.12·reach
    // at distance reach, about ±6.8 degrees.
    p.rotate(rays);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 220, 120, 50));
    const double reach = size.width();
    for (int k = 0; k < 12; ++k) {
        p.drawPolygon(
            QPolygonF({QPointF(0, 0), QPointF(reach, -reach * 0.12), QPointF(reach, reach * 0.12)}));
        p.rotate(30);
    }
    p.restore();
    // The rotation is restored away first so the title band is scaled about the centre but not
    // turned.
    p.save();
    p.translate(centre);
    p.scale(zoom, zoom);
    const double h = size.height();
    // The band is centred on the origin, 90% of the width by 32% of the height, so the zoom grows
    // it about the picture's centre.
    const QRectF band(-size.width() * 0.45, -h * 0.16, size.width() * 0.9, h * 0.32);
    p.setPen(QPen(QColor(250, 210, 90), h * 0.01));
    p.setBrush(QColor(20, 30, 70));
    p.drawRoundedRect(band, h * 0.03, h * 0.03);
    TextPainter::drawCentred(p, band.adjusted(0, 0, 0, -band.height() * 0.4), QStringLiteral("VELLUMCAST"),
                             h * 0.11, QColor(250, 245, 235));
    TextPainter::drawCentred(p, band.adjusted(0, band.height() * 0.5, 0, 0), QStringLiteral("NEWS"), h * 0.08,
                             QColor(250, 210, 90));
    p.restore();
    // Opacity was set outside save/restore, so it is reset here to keep later painting on this
    // painter opaque.
    p.setOpacity(1.0);
}

// Opening title zooming in (0-24), sweeping off to show the desk (25-34), then the anchors say
// hello (35-49).
StageFrame intro(int i)
{
    StageFrame f;
    if (i < 25) {
        // The zoom is 0.15 at frame 0 and 0.7875 at frame 9 (easeOut of 0.5 is 0.75). It reaches
        // 1.0 at frame 18 and holds there to frame 24 because easeOut clamps.
        const double zoom = 0.15 + 0.85 * easeOut(i / 18.0);
        const double rays = i * 4.0;
        f.card = [zoom, rays](QPainter& p, const StageLayout& layout) {
            titleCard(p, layout, zoom, rays, 1.0);
        };
        return f;
    }
    if (i < 35) {
        // t runs from 0.1 at frame 25 to 1.0 at frame 34, so the card grows to 2.5 times its size
        // while its opacity drops to 0.
        const double t = (i - 24) / 10.0;
        f.overlay = [t, i](QPainter& p, const StageLayout& layout) {
            // The rays keep the i·4 degree turn of the first phase, so they do not jump when the
            // card moves to the overlay.
            titleCard(p, layout, 1.0 + t * 1.5, i * 4.0, 1.0 - t);
        };
        return f;
    }
    // Only frames 37-46 wave. The two front hands take opposite offsets of up to 25, so they move
    // in mirror; frames 35, 36 and 47-49 keep the default poses.
    if (i >= 37 && i <= 46) {
        const double wave = std::sin((i - 37) * 1.4) * 25.0;
        f.quib.frontHand = QPointF(80 + wave, 150);
        f.quib.mouthStyle = MouthStyle::Grin;
        f.dorv.frontHand = QPointF(80 - wave, 140);
        f.dorv.mouthStyle = MouthStyle::Grin;
    }
    return f;
}

// A colour-bar test card with the notice across it.
StageFrame testCard(int i)
{
    StageFrame f;
    f.card = [i](QPainter& p, const StageLayout& layout) {
        const QSizeF size = layout.pointSize();
        const QColor bars[] = {QColor(192, 192, 192), QColor(192, 192, 0), QColor(0, 192, 192),
                               QColor(0, 192, 0),     QColor(192, 0, 192), QColor(192, 0, 0),
                               QColor(0, 0, 192)};
        const double barWidth = size.width() / 7.0;
        for (int k = 0; k < 7; ++k) {
            // Each bar is one unit wider than barWidth, so fractional widths leave no gaps between
            // neighbours.
            p.fillRect(QRectF(k * barWidth, 0, barWidth + 1, size.height()), bars[k]);
        }
        p.fillRect(QRectF(0, size.height() * 0.78, size.width(), size.height() * 0.22), QColor(20, 20, 40));
        const QRectF panel(size.width() * 0.08, size.height() * 0.3, size.width() * 0.84,
                           size.height() * 0.36);
        p.setPen(QPen(QColor(250, 250, 250), size.height() * 0.008));
        p.setBrush(QColor(10, 10, 14));
        p.drawRect(panel);
        TextPainter::drawCentred(p, panel.adjusted(0, 0, 0, -panel.height() * 0.45),
                                 QStringLiteral("TECHNICAL DIFFICULTIES"), size.height() * 0.075,
                                 QColor(250, 250, 250));
        // (i / 5) % 2 switches the colour every five frames: frames 0-4 are yellow, 5-9 white, and
        // so on.
        TextPainter::drawCentred(p, panel.adjusted(0, panel.height() * 0.45, 0, 0),
                                 QStringLiteral("PLEASE STAND BY"), size.height() * 0.055,
                                 (i / 5) % 2 == 0 ? QColor(250, 210, 60) : QColor(250, 250, 250));
    };
    return f;
}

// TV snow: random grey blocks, seeded by the frame number.
StageFrame snow(int i)
{
    StageFrame f;
    f.card = [i](QPainter& p, const StageLayout& layout) {
        const QSizeF size = layout.pointSize();
        // Cells are at least 2 units, otherwise width/256, which gives about 256 columns across a
        // wide layout.
        const double cell = std::max(2.0, size.width() / 256.0);
        // A xorshift generator (shifts 13, 17, 5) seeded from the frame number gives each frame
        // its own pattern and the same pattern on every run.
        std::uint32_t state = 2463534242u + std::uint32_t(i) * 7919u;
        const auto next = [&state] {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            return state;
        };
        // Without antialiasing, neighbouring blocks meet with hard edges and no blended seams.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        for (double y = 0; y < size.height(); y += cell) {
            for (double x = 0; x < size.width(); x += cell) {
                const int grey = int(next() % 256u);
                p.fillRect(QRectF(x, y, cell, cell), QColor(grey, grey, grey));
            }
        }
    };
    return f;
}

// The two anchors glare (0-3), vanish into a cartoon dust cloud with fists and stars flying
// (4-35), and come out of it dazed (36-39).
StageFrame fight(int i)
{
    StageFrame f;
    // Both anchors get the same pose in each phase.
    for (AnchorPose* p : {&f.quib, &f.dorv}) {
        if (i <= 3) {
            // The lean grows 0, 4, 8, 12 over frames 0-3.
            p->lean = 4.0 * i;
            p->brow = -1.0;
            p->lookX = 1.0;
            p->mouthStyle = MouthStyle::Frown;
        } else if (i >= 36) {
            p->soot = 0.35;
            p->blink = 0.5;
            // Head tilt flips ±6 every frame and the gaze follows sin(i·1.9), so the dazed anchors
            // wobble.
            p->headTilt = (i % 2 == 0) ? 6.0 : -6.0;
            p->lookX = std::sin(i * 1.9);
            p->mouthStyle = MouthStyle::Frown;
        } else {
            // During the cloud (frames 4-35) the pose is held fixed.
            p->lean = 16.0;
            p->bodyDx = 20.0;
            p->blink = 1.0;
            p->brow = -1.0;
        }
    }
    // The overlay covers frames 4-37 only, so frames 38-39 show the dazed anchors without a cloud.
    if (i < 4 || i > 37) {
        return f;
    }
    f.overlay = [i](QPainter& p, const StageLayout& layout) {
        const QRectF quib = layout.body(Anchor::Quib);
        const QRectF dorv = layout.body(Anchor::Dorv);
        // In frames 36-37 the cloud shrinks to 60% about its own centre.
        const double shrink = i >= 36 ? 0.6 : 1.0;
        const double top = quib.top() - quib.height() * 0.05;
        const double bottom = layout.deskTop() + quib.height() * 0.05;
        // The area spans across from Quib's body centre to Dorv's, and down from a little above
        // Quib's body to a little below the desk top.
        QRectF area(quib.center().x(), top, dorv.center().x() - quib.center().x(), bottom - top);
        area =
            QRectF(area.center() - QPointF(area.width(), area.height()) * shrink / 2.0, area.size() * shrink);
        StageEffects::dustCloud(p, area, i);
        if (i >= 36) {
            return;
        }
        const double r = area.height() * 0.09;
        for (int k = 0; k < 3; ++k) {
            // The angle advances 2.3 rad each frame, and the three fists sit 2.1 rad apart on an
            // ellipse of 0.45·width by 0.4·height. Even k uses Quib's skin and odd k Dorv's; the
            // angle times 57 is close to degrees.
            const double a = (i * 2.3 + k * 2.1);
            const QPointF at =
                area.center() + QPointF(std::cos(a) * area.width() * 0.45, std::sin(a) * area.height() * 0.4);
            StageEffects::fist(
                p, at, r, k % 2 == 0 ? AnchorPainter::skin(Anchor::Quib) : AnchorPainter::skin(Anchor::Dorv),
                a * 57.0);
        }
        StageEffects::stars(p, area.center() + QPointF(0, -area.height() * 0.35), area.width() * 0.2, i);
        // A word shows in three of every six frames. Frames 4-5 show POW! on the left, 6-8 BAM! on
        // the right, 12-14 POW! again.
        if (i % 6 < 3) {
            const QString word = (i / 6) % 2 == 0 ? QStringLiteral("POW!") : QStringLiteral("BAM!");
            StageEffects::word(p,
                               area.center() + QPointF(((i / 6) % 2 == 0 ? -1 : 1) * area.width() * 0.2, 0),
                               area.height() * 0.16, word, QColor(250, 220, 60));
        }
    };
    return f;
}

} // namespace

FrameFolders ShowAnimations::folders()
{
    // Each entry is a folder name, a frame count and the builder for frame i. The counts match the
    // phases: fight uses frames 0-39 and intro 0-49.
    return {
        {QStringLiteral("quib_dorv_fight"), 40, fight},
        {QStringLiteral("technical_difficulties"), 20, testCard},
        {QStringLiteral("snow_noise"), 10, snow},
        {QStringLiteral("app_intro"), 50, intro},
    };
}

} // namespace assetgen
