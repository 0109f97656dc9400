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
    m_overlayImages.clear();
    m_yuvOverlays.clear();
}

qint64 MovieFrameComposer::keptOverlayBytes() const
{
    return m_overlayImages.currentBytes() + m_yuvOverlays.currentBytes();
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

MovieFrameComposer::Scale MovieFrameComposer::Scale::of(QSize size, QSize base, double pixelsPerPoint)
{
    // The stage's points are the base picture's pixels over the pixels to a point: a retina
    // stage's base picture holds twice its points, and every recorded place and box is in points.
    const double perPoint = pixelsPerPoint > 0 ? pixelsPerPoint : 1.0;
    return {double(size.width()) * perPoint / base.width(), double(size.height()) * perPoint / base.height(),
            perPoint};
}

QString MovieFrameComposer::overlayKey(const AnimRecordingImage& event, const Scale& scale)
{
    return QStringLiteral("%1|%2|%3|%4|%5x%6")
        .arg(*event.imagePath)
        .arg(scale.x, 0, 'g', 6)
        .arg(scale.y, 0, 'g', 6)
        .arg(scale.pixelsPerPoint, 0, 'g', 6)
        .arg(event.imageBox.width(), 0, 'g', 6)
        .arg(event.imageBox.height(), 0, 'g', 6);
}

MovieFrameComposer::PlacedImage MovieFrameComposer::placedOverlay(const AnimRecordingImage& event,
                                                                  const Scale& scale)
{
    // The view's box where it has one, scaled as the stage is; the picture is decoded at the
    // size it takes there, not at its own: a clip's frame may be far larger than the TV.
    const QSizeF box(event.imageBox.width() * scale.x, event.imageBox.height() * scale.y);
    QPointF offset;
    const auto sizeFor = [&](QSize natural) {
        if (box.isEmpty()) {
            // Its own size in points, as the stage draws a picture of its pixels to the point.
            return QSize(std::max(1, int(std::lround(natural.width() * scale.x / scale.pixelsPerPoint))),
                         std::max(1, int(std::lround(natural.height() * scale.y / scale.pixelsPerPoint))));
        }
        const QSizeF fit = QSizeF(natural).scaled(box, Qt::KeepAspectRatio);
        offset = QPointF((box.width() - fit.width()) / 2, (box.height() - fit.height()) / 2);
        return platform::PictureDecoder::fitted(natural, box);
    };
    // An overlay may be a TV frame unpacked from a downloaded archive.
    QImage image = platform::PictureDecoder::decodeFile(*event.imagePath, kMaximumOverlaySide,
                                                        kMaximumOverlayBytes, sizeFor);
    if (!image.isNull()) {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    return {image, offset};
}

std::shared_ptr<const MovieFrameComposer::PlacedImage>
MovieFrameComposer::loadOverlay(const AnimRecordingImage& event, const Scale& scale)
{
    // The stage's image cache belongs to the main thread: the workers share their own, of
    // pictures already scaled for the movie.
    const QString key = overlayKey(event, scale);
    if (auto kept = m_overlayImages.get(key)) {
        return kept;
    }
    auto made = std::make_shared<const PlacedImage>(placedOverlay(event, scale));
    const qint64 bytes = made->image.sizeInBytes();
    return m_overlayImages.put(key, std::move(made), bytes);
}

std::shared_ptr<const MovieFrameComposer::PlacedYuv>
MovieFrameComposer::loadYuvOverlay(const AnimRecordingImage& event, const Scale& scale)
{
    const QString key = overlayKey(event, scale);
    if (auto kept = m_yuvOverlays.get(key)) {
        return kept;
    }
    // Kept in the encoder's form only: a second copy as RGB would double what the export holds.
    PlacedImage placed = placedOverlay(event, scale);
    auto made = std::make_shared<const PlacedYuv>(
        PlacedYuv{yuvframecomposer::overlayFrom(placed.image), placed.offset});
    const qint64 bytes = 4 * qint64(made->overlay.width) * made->overlay.height;
    return m_yuvOverlays.put(key, std::move(made), bytes);
}

QImage MovieFrameComposer::composeForMovie(const AnimLayeredImage& frame, QSize size, double pixelsPerPoint)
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
    const Scale scale = Scale::of(size, full, pixelsPerPoint);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const AnimRecordingImage& e : frame.layeredImages()) {
        if (e.isNullImage()) {
            continue;
        }
        const auto overlay = loadOverlay(e, scale);
        if (overlay->image.isNull()) {
            continue;
        }
        p.setOpacity(std::clamp(double(e.imageOpacity), 0.0, 1.0));
        p.drawImage(scale.place(e.imagePosition) + overlay->offset, overlay->image);
    }
    p.end();
    return out;
}

platform::FramePtr MovieFrameComposer::composeForEncoder(const AnimLayeredImage& frame, QSize size,
                                                         double pixelsPerPoint,
                                                         const MemoryPictureSource& pictures)
{
    // The base picture is decoded and scaled in the encoder's own form and the overlays are
    // blended into it there: no RGB picture is made. A base picture that is no JPEG takes the
    // way through RGB.
    QSize full;
    platform::FramePtr out = yuvframecomposer::decodeScaled(frame.baseImagePath(), size, &full);
    if (!out || full.isEmpty()) {
        return pictures.convert(composeForMovie(frame, size, pixelsPerPoint));
    }
    const Scale scale = Scale::of(size, full, pixelsPerPoint);
    for (const AnimRecordingImage& e : frame.layeredImages()) {
        if (e.isNullImage()) {
            continue;
        }
        const auto overlay = loadYuvOverlay(e, scale);
        const QPointF at = scale.place(e.imagePosition) + overlay->offset;
        yuvframecomposer::blend(out.get(), overlay->overlay,
                                QPoint(int(std::lround(at.x())), int(std::lround(at.y()))),
                                float(e.imageOpacity));
    }
    return out;
}

QImage MovieFrameComposer::mergeLayers(const AnimLayeredImage& frame, double pixelsPerPoint)
{
    const QImage base = SoundAnimation::loadImageFromPathRetina(frame.baseImagePath());
    if (base.isNull()) {
        return {};
    }
    QImage out = base.convertToFormat(QImage::Format_RGB32);
    out.setDevicePixelRatio(1.0);
    const Scale scale = Scale::of(out.size(), out.size(), pixelsPerPoint);
    QPainter p(&out);
    for (const AnimRecordingImage& e : frame.layeredImages()) {
        if (e.isNullImage()) {
            continue;
        }
        const auto overlay = loadOverlay(e, scale);
        if (overlay->image.isNull()) {
            continue;
        }
        p.setOpacity(std::clamp(double(e.imageOpacity), 0.0, 1.0));
        p.drawImage(scale.place(e.imagePosition) + overlay->offset, overlay->image);
    }
    p.end();
    return out;
}

QString MovieFrameComposer::getJpgDataForLayeredImage(const AnimLayeredImage& frame, QSize size,
                                                      double pixelsPerPoint, int frameNumber, int jpegQuality,
                                                      QByteArray* out)
{
    if (frame.hasLayers()) {
        const QByteArray bytes =
            resizeAndRecompressImageFrame(composeForMovie(frame, size, pixelsPerPoint), size, jpegQuality);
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
