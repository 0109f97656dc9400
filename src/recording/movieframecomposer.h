#pragma once

#include "platform/ffmpeg/ffmpegptr.h"
#include "recording/animlayeredimage.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <map>
#include <memory>
#include <mutex>

class MemoryPictureSource;
namespace yuvframecomposer {
struct Overlay;
}

// Makes the movie's pictures from the frames of a recording: the base picture with its visible
// overlays drawn over it, at the movie's size, as a JPEG file, a picture or a picture in the
// encoder's own form. The overlays are scaled once per export and shared between the threads
// that compose; forget() lets them go once the export is done. Every function but forget() is
// safe on any number of worker threads at once.
class MovieFrameComposer
{
  public:
    // The frame's JPEG file at `size` (composed, or the plain picture's cached copy), compressed
    // with `jpegQuality`; null on failure. `out` receives the bytes when given.
    [[nodiscard]] QString getJpgDataForLayeredImage(const AnimLayeredImage& frame, QSize size,
                                                    int frameNumber, int jpegQuality, QByteArray* out);
    // The base picture with the visible overlays drawn over it, at the base picture's size.
    [[nodiscard]] QImage mergeLayers(const AnimLayeredImage& frame);
    // The same picture made at `size`.
    [[nodiscard]] QImage composeForMovie(const AnimLayeredImage& frame, QSize size);
    // The same picture at `size` in the encoder's pixel format, as the MP4 export hands it over;
    // null when it cannot be made.
    [[nodiscard]] platform::FramePtr composeForEncoder(const AnimLayeredImage& frame, QSize size,
                                                       const MemoryPictureSource& pictures);
    [[nodiscard]] static QByteArray resizeAndRecompressImageFrame(const QImage& image, QSize size,
                                                                  int jpegQuality);
    // Where a composed frame's JPEG file goes.
    [[nodiscard]] static QString composedFramePath(int frameNumber);
    // Lets the scaled overlays of the export go.
    void forget();

  private:
    [[nodiscard]] QImage loadOverlay(const QString& path, double scale);
    [[nodiscard]] static QImage scaledOverlay(const QString& path, double scale);

    std::mutex m_overlayMutex;
    std::map<QString, QImage> m_overlayImages;
    std::map<QString, std::shared_ptr<const yuvframecomposer::Overlay>> m_yuvOverlays;
};
