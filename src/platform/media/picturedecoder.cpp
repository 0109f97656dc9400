#include "platform/media/picturedecoder.h"

#include "platform/foundation/filereader.h"
#include "platform/media/decodebudget.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <cmath>

namespace platform {

namespace {

int bigEndian16(const uchar* at)
{
    return (int(at[0]) << 8) | int(at[1]);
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
        // Near its own size a picture is decoded whole and scaled, as it always was; a
        // progressive JPEG holds its coefficients beside it meanwhile.
        const DecodeBudget::Reservation held =
            DecodeBudget::shared().reserve(reader.format() == "jpeg" ? jpegCoefficientBytes(bytes) : 0);
        if (!reader.read(&image))
            return {};
    } else {
        // Far larger than needed: the JPEG reader decodes it straight at a fraction of its size.
        // Other formats are decoded whole before they are scaled, and hold that meanwhile.
        reader.setScaledSize(wanted);
        const qint64 whole = reader.format() == "jpeg" ? jpegCoefficientBytes(bytes)
                                                       : qint64(size.width()) * size.height() * 4;
        const DecodeBudget::Reservation held = DecodeBudget::shared().reserve(whole);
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

qint64 PictureDecoder::jpegCoefficientBytes(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype size = bytes.size();
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return 0;
    struct Component
    {
        int horizontal = 1;
        int vertical = 1;
    };
    std::array<Component, 4> components{};
    int componentCount = 0;
    int width = 0;
    int height = 0;
    bool progressive = false;
    bool framed = false;
    qsizetype at = 2;
    while (at + 4 <= size) {
        if (data[at] != 0xFF)
            return 0;
        const uchar marker = data[at + 1];
        // Fill bytes before a marker, and the markers that stand alone.
        if (marker == 0xFF) {
            at += 1;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += 2;
            continue;
        }
        if (marker == 0xD9)
            return 0;
        const int length = bigEndian16(data + at + 2);
        if (length < 2 || at + 2 + length > size)
            return 0;
        const uchar* segment = data + at + 4;
        // Every start of frame but the tables' markers (DHT, JPG, DAC) that share its range.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (length < 8)
                return 0;
            height = bigEndian16(segment + 1);
            width = bigEndian16(segment + 3);
            componentCount = segment[5];
            if (componentCount < 1 || componentCount > int(components.size()) ||
                length < 8 + 3 * componentCount)
                return 0;
            for (int c = 0; c < componentCount; ++c) {
                const uchar factors = segment[6 + 3 * c + 1];
                components[std::size_t(c)] = {std::max(1, factors >> 4), std::max(1, factors & 0x0F)};
            }
            // The progressive kinds, Huffman or arithmetic coded, alone or in a hierarchy.
            progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            framed = true;
        } else if (marker == 0xDA) {
            if (!framed || width <= 0 || height <= 0 || length < 3)
                return 0;
            // A sequential JPEG whose first scan holds every component is that one scan.
            if (!progressive && segment[0] >= componentCount)
                return 0;
            int maxHorizontal = 1;
            int maxVertical = 1;
            for (int c = 0; c < componentCount; ++c) {
                maxHorizontal = std::max(maxHorizontal, components[std::size_t(c)].horizontal);
                maxVertical = std::max(maxVertical, components[std::size_t(c)].vertical);
            }
            // As the decoder sizes it: each component's blocks of 8 x 8 two-byte coefficients,
            // rounded up to whole units of its sampling.
            qint64 total = 0;
            for (int c = 0; c < componentCount; ++c) {
                const Component& k = components[std::size_t(c)];
                const auto blocks = [](qint64 side, int factor, int most) {
                    const qint64 samples = (side * factor + most - 1) / most;
                    const qint64 count = (samples + 7) / 8;
                    return (count + factor - 1) / factor * factor;
                };
                total += blocks(width, k.horizontal, maxHorizontal) *
                         blocks(height, k.vertical, maxVertical) * 64 * 2;
            }
            return total;
        }
        at += 2 + length;
    }
    return 0;
}

} // namespace platform
