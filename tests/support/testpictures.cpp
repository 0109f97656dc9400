/*
 * Builds picture bytes for tests, either by hand or through Qt's image writers. The PNG is
 * assembled chunk by chunk so that its header can claim any size while the file stays tiny. The
 * JPEG is a real 8x8 file whose frame header is patched afterwards. The JPEG writers share one
 * helper that differs only in progressive scan writing.
 */
#include "support/testpictures.h"

#include <QBuffer>
#include <QDataStream>
#include <QImage>
#include <QImageWriter>

namespace {

// The reflected CRC-32 that every PNG chunk carries over its type and data. Each byte is folded in
// bit by bit, and the mask is all ones exactly when the low bit is set.
quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<quint8>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
{
    QByteArray out;
    // QDataStream writes big-endian by default, which is the byte order PNG requires for the
    // length and the CRC.
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream << quint32(data.size());
    out += type + data;
    QByteArray crc;
    QDataStream(&crc, QIODevice::WriteOnly) << crc32(type + data);
    return out + crc;
}

} // namespace

QByteArray hugePngHeader(quint32 side)
{
    QByteArray header;
    // IHDR fields in order: width, height, bit depth 8, colour type 6, then compression, filter
    // and interlace all 0. The 16 zero bytes of IDAT are not a real image, so only the header is
    // well formed.
    QDataStream(&header, QIODevice::WriteOnly)
        << side << side << quint8(8) << quint8(6) << quint8(0) << quint8(0) << quint8(0);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
           pngChunk("IDAT", QByteArray(16, '\0')) + pngChunk("IEND", {});
}

QByteArray pngOf(int side)
{
    QImage image(side, side, QImage::Format_Mono);
    // Every pixel takes index 0, so the one-bit rows compress to almost nothing however large
    // `side` is.
    image.fill(0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray jpegClaiming(int side)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    // The frame header: marker, length, precision, then the height and the width.
    const qsizetype frame = bytes.indexOf("\xff\xc0");
    if (frame < 0)
        return {};
    // Height and width are each two big-endian bytes. For side 40000 (0x9C40), both fields become
    // 0x9C 0x40. A side above 65535 loses its high bits.
    for (const qsizetype at : {frame + 5, frame + 7}) {
        bytes[at] = char((side >> 8) & 0xff);
        bytes[at + 1] = char(side & 0xff);
    }
    return bytes;
}

namespace {

QByteArray oneColourJpegWritten(int side, const QColor& colour, bool progressive)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    // An empty array tells the caller that the writer failed.
    return writer.write(image) ? bytes : QByteArray();
}

} // namespace

QByteArray oneColourJpeg(int side, const QColor& colour)
{
    return oneColourJpegWritten(side, colour, false);
}

QByteArray oneColourProgressiveJpeg(int side, const QColor& colour)
{
    return oneColourJpegWritten(side, colour, true);
}
