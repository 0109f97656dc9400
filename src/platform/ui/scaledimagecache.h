#pragma once

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QRegion>

class QPainter;

namespace platform {

// A picture scaled to the pixels of the device that shows it, kept between paints. The
// window shows the stage scaled; drawing a frame scaled and smoothed at every paint costs
// far more than copying pixels, and Qt spreads large smoothed draws over a pool of threads
// that it wakes and waits for each time. Kept scaled, a paint is a plain copy, and a new
// frame that differs from the one before in a small part only scales that part again.
class ScaledImageCache
{
  public:
    // The device pixels whose centres lie inside `onDevice`: the ones a picture drawn
    // into that rectangle without antialiasing covers.
    [[nodiscard]] static QRect coveredPixels(const QRectF& onDevice);

    // `image` in a format that scaled() takes and the painter draws without converting it:
    // decoded pictures may come as 24-bit pixels, which the painter would convert at every
    // draw.
    [[nodiscard]] static QImage drawable(const QImage& image);

    // Draws `source` (as drawable() gives it) scaled into `target`, in the painter's
    // coordinates, from its kept scaled copy, in the device's own pixels, one rectangle of
    // `exposed` at a time. False, drawing nothing, where the painter turns or mirrors or the
    // picture covers no pixel's centre: the caller draws it itself then.
    bool draw(QPainter& painter, const QImage& source, const QRectF& target, const QRegion& exposed);

    // `source`'s pixels in `changed` may differ from the ones scaled before.
    void invalidate(const QRect& changed);
    void clear();

    // `source` (32 bits a pixel: RGB32 or premultiplied ARGB32) scaled with bilinear
    // smoothing to fill `onDevice`, over the pixels coveredPixels(onDevice) gives; the
    // picture's top left pixel is that rectangle's. Only what changed since the last call
    // for the same source size and rectangle (as invalidate() said) is scaled again.
    [[nodiscard]] const QImage& scaled(const QImage& source, const QRectF& onDevice);

    // Device pixels scaled so far, for measuring.
    [[nodiscard]] qint64 pixelsScaled() const { return m_pixelsScaled; }

  private:
    // Scales the device pixels of `area` (in the kept picture's coordinates) again.
    void resample(const QImage& source, const QRect& area);
    // The kept picture's pixels that `pixels` of the source reach through smoothing.
    [[nodiscard]] QRect reachedBy(const QRect& pixels) const;

    QImage m_scaled;
    QRectF m_onDevice;
    QSize m_sourceSize;
    QImage::Format m_sourceFormat = QImage::Format_Invalid;
    QRect m_stale;
    qint64 m_pixelsScaled = 0;
};

} // namespace platform
