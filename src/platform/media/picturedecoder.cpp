#include "platform/media/picturedecoder.h"

#include "platform/foundation/filereader.h"

#include <QBuffer>
#include <QImageReader>

namespace platform {

QImage platform::PictureDecoder::decode(const QByteArray& bytes, int maximumSide)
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
    if (size.isValid() && (size.width() > maximumSide || size.height() > maximumSide))
        return {};
    QImage image;
    if (!reader.read(&image))
        return {};
    // A format that tells no size before decoding is checked afterwards.
    if (image.width() > maximumSide || image.height() > maximumSide)
        return {};
    return image;
}

QImage platform::PictureDecoder::decodeFile(const QString& path, int maximumSide, qint64 maximumBytes)
{
    const auto bytes = readRegularFile(path, maximumBytes);
    return bytes ? decode(*bytes, maximumSide) : QImage();
}

} // namespace platform
