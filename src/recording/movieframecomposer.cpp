#include "recording/movieframecomposer.h"

#include "engine/soundanimation.h"
#include "platform/media/picturedecoder.h"
#include "platform/foundation/atomicfile.h"
#include "recording/memorypicturesource.h"
#include "recording/recordingexportjob.h"
#include "recording/yuvframecomposer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
// No overlay of the stage comes near this; a picture claiming more is refused undecoded.
constexpr int kMaximumOverlaySide = 4096;
constexpr qint64 kMaximumOverlayBytes = qint64(16) << 20;
} // namespace

QString MovieFrameComposer::composedFramePath(int frameNumber)
{
    return RecordingExportJob::layersPathAR(QString::asprintf("VideoFrame%03d.jpg", frameNumber));
}

void MovieFrameComposer::forget()
{
    std::scoped_lock lock(m_overlayMutex);
    m_overlayImages.clear();
    m_yuvOverlays.clear();
}

QByteArray MovieFrameComposer::resizeAndRecompressImageFrame(const QImage& image, QSize size, int jpegQuality)
{
    if (image.isNull() || size.isEmpty()) {
        return {};
    }
    const QImage scaled =
        image.size() == size ? image : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(jpegQuality);
    if (!writer.write(scaled.convertToFormat(QImage::Format_RGB32))) {
        return {};
    }
    return bytes;
}

QImage MovieFrameComposer::loadOverlay(const QString& path, double scale)
{
    // The stage's image cache belongs to the main thread: the workers share their own, of
    // pictures already scaled for the movie.
    const QString key = path + QLatin1Char('|') + QString::number(scale, 'g', 6);
    {
        std::scoped_lock lock(m_overlayMutex);
        const auto it = m_overlayImages.find(key);
        if (it != m_overlayImages.end()) {
            return it->second;
        }
    }
    const QImage image = scaledOverlay(path, scale);
    std::scoped_lock lock(m_overlayMutex);
    m_overlayImages.emplace(key, image);
    return image;
}

QImage MovieFrameComposer::scaledOverlay(const QString& path, double scale)
{
    // An overlay may be a TV frame unpacked from a downloaded archive.
    QImage image = platform::PictureDecoder::decodeFile(path, kMaximumOverlaySide, kMaximumOverlayBytes);
    if (!image.isNull()) {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (scale != 1.0) {
            image = image.scaled(QSize(std::max(1, int(std::lround(image.width() * scale))),
                                       std::max(1, int(std::lround(image.height() * scale)))),
                                 Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
    }
    return image;
}

QImage MovieFrameComposer::composeForMovie(const AnimLayeredImage& frame, QSize size)
{
    // The same picture as mergeLayers scaled to the movie, made at the movie's size: the base
    // picture is scaled once and the overlays, scaled once per export, are drawn at their scaled
    // places. Composing the full stage first would cost a third more for the same result.
    QImageReader reader(frame.baseImagePath());
    const QSize full = reader.size();
    if (!full.isValid() || full.isEmpty()) {
        return {};
    }
    // The JPEG reader scales while it decodes, cheaper than scaling the decoded picture.
    if (full != size) {
        reader.setScaledSize(size);
    }
    QImage out = reader.read();
    if (out.isNull()) {
        return {};
    }
    if (out.size() != size) {
        out = out.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    out = out.convertToFormat(QImage::Format_RGB32);
    const double sx = double(size.width()) / full.width();
    const double sy = double(size.height()) / full.height();
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const AnimRecordingImage& e : frame.layeredImages()) {
        if (e.isNullImage()) {
            continue;
        }
        const QImage overlay = loadOverlay(*e.imagePath, sx);
        if (overlay.isNull()) {
            continue;
        }
        p.setOpacity(std::clamp(double(e.imageOpacity), 0.0, 1.0));
        p.drawImage(QPointF(e.imagePosition.x() * sx, e.imagePosition.y() * sy), overlay);
    }
    p.end();
    return out;
}

platform::FramePtr MovieFrameComposer::composeForEncoder(const AnimLayeredImage& frame, QSize size,
                                                         const MemoryPictureSource& pictures)
{
    // The base picture is decoded and scaled in the encoder's own form and the overlays are
    // blended into it there: no RGB picture is made. A base picture that is no JPEG takes the
    // way through RGB.
    QSize full;
    platform::FramePtr out = yuvframecomposer::decodeScaled(frame.baseImagePath(), size, &full);
    if (!out || full.isEmpty()) {
        return pictures.convert(composeForMovie(frame, size));
    }
    const double sx = double(size.width()) / full.width();
    const double sy = double(size.height()) / full.height();
    for (const AnimRecordingImage& e : frame.layeredImages()) {
        if (e.isNullImage()) {
            continue;
        }
        const QString key = *e.imagePath + QLatin1Char('|') + QString::number(sx, 'g', 6);
        std::shared_ptr<const yuvframecomposer::Overlay> overlay;
        {
            std::scoped_lock lock(m_overlayMutex);
            const auto it = m_yuvOverlays.find(key);
            if (it != m_yuvOverlays.end()) {
                overlay = it->second;
            }
        }
        if (!overlay) {
            // Kept in the encoder's form only: a second copy as RGB would double what the
            // export holds.
            overlay = std::make_shared<const yuvframecomposer::Overlay>(
                yuvframecomposer::overlayFrom(scaledOverlay(*e.imagePath, sx)));
            std::scoped_lock lock(m_overlayMutex);
            m_yuvOverlays.emplace(key, overlay);
        }
        yuvframecomposer::blend(
            out.get(), *overlay,
            QPoint(int(std::lround(e.imagePosition.x() * sx)), int(std::lround(e.imagePosition.y() * sy))),
            float(e.imageOpacity));
    }
    return out;
}

QImage MovieFrameComposer::mergeLayers(const AnimLayeredImage& frame)
{
    const QImage base = SoundAnimation::loadImageFromPathRetina(frame.baseImagePath());
    if (base.isNull()) {
        return {};
    }
    QImage out = base.convertToFormat(QImage::Format_RGB32);
    out.setDevicePixelRatio(1.0);
    QPainter p(&out);
    for (const AnimRecordingImage& e : frame.layeredImages()) {
        if (e.isNullImage()) {
            continue;
        }
        const QImage overlay = loadOverlay(*e.imagePath, 1.0);
        if (overlay.isNull()) {
            continue;
        }
        p.setOpacity(std::clamp(double(e.imageOpacity), 0.0, 1.0));
        p.drawImage(e.imagePosition, overlay);
    }
    p.end();
    return out;
}

QString MovieFrameComposer::getJpgDataForLayeredImage(const AnimLayeredImage& frame, QSize size,
                                                      int frameNumber, int jpegQuality, QByteArray* out)
{
    if (frame.hasLayers()) {
        const QByteArray bytes =
            resizeAndRecompressImageFrame(composeForMovie(frame, size), size, jpegQuality);
        const QString path = composedFramePath(frameNumber);
        if (bytes.isEmpty() || !platform::writeFileAtomically(path, bytes)) {
            return {};
        }
        if (out) {
            *out = bytes;
        }
        return path;
    }
    // A plain picture is resized and compressed once per export; the folder and file names are
    // kept apart so that two different pictures never share an entry.
    const QFileInfo base(frame.baseImagePath());
    const QString cached = RecordingExportJob::layersPathAR(QStringLiteral("%1@%2-%3x%4")
                                                                .arg(base.dir().dirName(), base.fileName())
                                                                .arg(size.width())
                                                                .arg(size.height()));
    QFile file(cached);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        if (!bytes.isEmpty()) {
            if (out) {
                *out = bytes;
            }
            return cached;
        }
    }
    const QByteArray bytes = resizeAndRecompressImageFrame(
        SoundAnimation::loadImageFromPathRetina(frame.baseImagePath()), size, jpegQuality);
    if (bytes.isEmpty() || !platform::writeFileAtomically(cached, bytes)) {
        return {};
    }
    if (out) {
        *out = bytes;
    }
    return cached;
}
