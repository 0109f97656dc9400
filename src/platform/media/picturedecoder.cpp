#include "platform/media/picturedecoder.h"

#include "platform/foundation/filereader.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace platform {

namespace {

// Above this many bytes of pixels, a picture that cannot be decoded at a smaller size is decoded
// whole by one thread at a time: a few of them at once would hold far more than their results.
constexpr qint64 kLargeDecodeBytes = qint64(16) << 20;

std::mutex& largeDecodes()
{
    static std::mutex mutex;
    return mutex;
}

bool beyond(QSize size, int maximumSide)
{
    return size.width() > maximumSide || size.height() > maximumSide;
}

QImage scaledTo(const QImage& image, QSize size)
{
    return image.size() == size ? image : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

QImage PictureDecoder::decode(const QByteArray& bytes, int maximumSide)
{
    return decode(bytes, maximumSide, {});
}

QImage PictureDecoder::decode(const QByteArray& bytes, int maximumSide, const SizeFor& sizeFor)
{
    if (bytes.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    if (!reader.canRead())
        return {};
    const QSize size = reader.size();
    if (size.isValid() && beyond(size, maximumSide))
        return {};
    QSize wanted = size.isValid() && sizeFor ? sizeFor(size) : QSize();
    if (wanted.isEmpty())
        wanted = size;
    QImage image;
    if (!wanted.isValid() || (size.width() <= 2 * wanted.width() && size.height() <= 2 * wanted.height())) {
        // Near its own size a picture is decoded whole and scaled, as it always was.
        if (!reader.read(&image))
            return {};
    } else {
        // Far larger than needed: the JPEG reader decodes it straight at a fraction of its size.
        // Other formats are decoded whole before they are scaled, one large one at a time.
        reader.setScaledSize(wanted);
        std::unique_lock lock(largeDecodes(), std::defer_lock);
        if (reader.format() != "jpeg" && qint64(size.width()) * size.height() * 4 > kLargeDecodeBytes)
            lock.lock();
        if (!reader.read(&image))
            return {};
    }
    // A format that tells no size before decoding is checked afterwards.
    if (beyond(image.size(), maximumSide))
        return {};
    if (!size.isValid() && sizeFor) {
        wanted = sizeFor(image.size());
        if (wanted.isEmpty())
            return image;
    }
    return scaledTo(image, wanted.isValid() ? wanted : image.size());
}

QImage PictureDecoder::decodeFile(const QString& path, int maximumSide, qint64 maximumBytes)
{
    return decodeFile(path, maximumSide, maximumBytes, {});
}

QImage PictureDecoder::decodeFile(const QString& path, int maximumSide, qint64 maximumBytes,
                                  const SizeFor& sizeFor)
{
    const auto bytes = readRegularFile(path, maximumBytes);
    return bytes ? decode(*bytes, maximumSide, sizeFor) : QImage();
}

QSize PictureDecoder::fitted(QSize natural, QSizeF box)
{
    if (natural.isEmpty() || box.isEmpty())
        return natural;
    const QSizeF fit = QSizeF(natural).scaled(box, Qt::KeepAspectRatio);
    return {std::max(1, int(std::lround(fit.width()))), std::max(1, int(std::lround(fit.height())))};
}

} // namespace platform
