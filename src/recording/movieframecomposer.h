#pragma once

#include "platform/ffmpeg/ffmpegptr.h"
#include "platform/foundation/bytelimitedcache.h"
#include "recording/animlayeredimage.h"
#include "recording/yuvframecomposer.h"

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QSize>
#include <QString>

#include <memory>

class MemoryPictureSource;

// Makes the movie's pictures from the frames of a recording: the base picture with its visible
// overlays drawn over it, at the movie's size, as a JPEG file, a picture or a picture in the
// encoder's own form. Each overlay is drawn where its view showed it, fitted into the view's box
// as the view fits it: a TV frame of any size takes the TV's place. Positions and boxes are the
// stage's points; `pixelsPerPoint` is how many of the base picture's pixels make a point (2 on the
// retina phone, whose stage of 480 x 320 points has pictures of 960 x 640), and a picture without
// a box is drawn at its own size in points, as the stage shows it. The overlays are decoded at
// the size they are drawn at, once, and shared between the threads that compose, as many as
// fit in a bounded number of bytes (a clip longer than that is decoded again when it comes
// round); forget() lets them go once the export is done. Safe on any number of threads at once.
class MovieFrameComposer
{
  public:
    // The frame's JPEG file at `size` (composed, or the plain picture's cached copy), compressed
    // with `jpegQuality`; null on failure. `out` receives the bytes when given.
    [[nodiscard]] QString getJpgDataForLayeredImage(const AnimLayeredImage& frame, QSize size,
                                                    double pixelsPerPoint, int frameNumber, int jpegQuality,
                                                    QByteArray* out);
    // The base picture with the visible overlays drawn over it, at the base picture's size.
    [[nodiscard]] QImage mergeLayers(const AnimLayeredImage& frame, double pixelsPerPoint);
    // The same picture made at `size`.
    [[nodiscard]] QImage composeForMovie(const AnimLayeredImage& frame, QSize size, double pixelsPerPoint);
    // The same picture at `size` in the encoder's pixel format, as the MP4 export hands it over;
    // null when it cannot be made.
    [[nodiscard]] platform::FramePtr composeForEncoder(const AnimLayeredImage& frame, QSize size,
                                                       double pixelsPerPoint,
                                                       const MemoryPictureSource& pictures);
    [[nodiscard]] static QByteArray resizeAndRecompressImageFrame(const QImage& image, QSize size,
                                                                  int jpegQuality);
    // Where a composed frame's JPEG file goes.
    [[nodiscard]] static QString composedFramePath(int frameNumber);
    // Lets the scaled overlays of the export go.
    void forget();

    // What the kept overlays may hold, in bytes, in each of the two forms.
    static constexpr qint64 kOverlayCacheBytes = qint64(32) << 20;
    [[nodiscard]] qint64 keptOverlayBytes() const;

  private:
    // How the stage's points map onto the picture being made: `x` and `y` of its pixels to a
    // point; an overlay's own pixels are `pixelsPerPoint` to a point, as the base picture's.
    struct Scale
    {
        double x = 1;
        double y = 1;
        double pixelsPerPoint = 1;
        // For a picture of `size` made from a base picture of `base` pixels.
        [[nodiscard]] static Scale of(QSize size, QSize base, double pixelsPerPoint);
        [[nodiscard]] QPointF place(QPointF points) const { return {points.x() * x, points.y() * y}; }
    };
    // An overlay as it is drawn: its picture at the size it is drawn at, and where its top left
    // corner lies from the event's position, in the movie's pixels.
    struct PlacedImage
    {
        QImage image;
        QPointF offset;
    };
    struct PlacedYuv
    {
        yuvframecomposer::Overlay overlay;
        QPointF offset;
    };
    [[nodiscard]] static PlacedImage placedOverlay(const AnimRecordingImage& event, const Scale& scale);
    [[nodiscard]] static QString overlayKey(const AnimRecordingImage& event, const Scale& scale);
    [[nodiscard]] std::shared_ptr<const PlacedImage> loadOverlay(const AnimRecordingImage& event,
                                                                 const Scale& scale);
    [[nodiscard]] std::shared_ptr<const PlacedYuv> loadYuvOverlay(const AnimRecordingImage& event,
                                                                  const Scale& scale);

    platform::ByteLimitedCache<PlacedImage> m_overlayImages{kOverlayCacheBytes};
    platform::ByteLimitedCache<PlacedYuv> m_yuvOverlays{kOverlayCacheBytes};
};
