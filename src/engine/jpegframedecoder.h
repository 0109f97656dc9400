#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// Decodes the TV's and the user's video frames, which the frame store keeps as their JPEG files'
// bytes and decodes again each time they come round: straight into the 32-bit pixels the views
// draw, without the detour through 24-bit pixels and the image plugins' lookup that a general
// image reader takes. Pixel for pixel what that reader gives (the same library, the same
// settings). Safe on any thread.
class JpegFrameDecoder
{
  public:
    // The picture of a colour JPEG (RGB32); a null image for anything else, which the caller
    // decodes its usual way, and for a damaged file. A file claiming more than `maximumSide`
    // pixels on a side gives a null image before anything is allocated for it; `isRefused`
    // (when given) then tells so, and the caller decodes nothing more of it. A picture that is
    // at least twice as large as `within` needs (the size that fits it there with its
    // proportions kept) is decoded at a half, a quarter or an eighth of its size, the smallest
    // that still gives that many pixels: the library does it while decoding, for a fraction of
    // the work and memory. An empty `within`: always at the picture's own size.
    [[nodiscard]] static QImage decode(const QByteArray& file, int maximumSide, bool* isRefused = nullptr,
                                       QSize within = {});
    // The divisor of the picture's sides decode() takes for `within` (1, 2, 4 or 8).
    [[nodiscard]] static int reduction(QSize picture, QSize within);
};
