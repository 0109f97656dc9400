#pragma once

#include "platform/ffmpeg/ffmpegptr.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

#include <cstdint>
#include <vector>

// Composes movie frames straight in the encoder's planar YUV 4:2:0: the base picture decoded
// and scaled without ever being RGB, the overlays blended into it. Blending is linear, so it
// gives the picture that blending in RGB and converting would, for a third of the work.
namespace yuvframecomposer {

// An overlay picture as luma, chroma and alpha at its own size, made once per export.
struct Overlay
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> y, u, v, alpha;
};
[[nodiscard]] Overlay overlayFrom(const QImage& image);

// The JPEG file decoded and scaled to `size` in 4:2:0 of limited range, and its own size in
// `fullSize`; null when it is no JPEG picture that can be decoded.
[[nodiscard]] platform::FramePtr decodeScaled(const QString& path, QSize size, QSize* fullSize);

// Draws the overlay with its top left corner at `at` (it may lie partly outside) with the
// opacity (0 to 1) over the frame.
void blend(AVFrame* frame, const Overlay& overlay, QPoint at, float opacity);

} // namespace yuvframecomposer
