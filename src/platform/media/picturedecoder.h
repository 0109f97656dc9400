#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <functional>

namespace platform {

// Turns the bytes a server sent for a picture into an image, or a null image when they are not
// one we can show: not a picture at all, one that does not decode, or one whose size is beyond
// any use (a few bytes of PNG can claim 30000 x 30000 pixels). The size is read from the header
// before anything is decoded, so such a claim costs nothing. What a decode holds only while it
// runs (a progressive JPEG's coefficients, a large picture decoded whole before it is scaled)
// comes out of the program's DecodeBudget, so threads decoding at once stay within it.
class PictureDecoder
{
  public:
    PictureDecoder() = delete;

    [[nodiscard]] static QImage decode(const QByteArray& bytes, int maximumSide);
    // The same for a file that holds such bytes (a cached or unpacked download); a null image
    // for one that cannot be read or is no regular file of at most `maximumBytes`.
    [[nodiscard]] static QImage decodeFile(const QString& path, int maximumSide, qint64 maximumBytes);

    // The size a picture of the given size is wanted at; an empty size: its own.
    using SizeFor = std::function<QSize(QSize natural)>;
    // The same, scaled (smoothly) to the size `sizeFor` asks for the picture's own. A picture
    // far larger than that is not decoded whole where the format allows: a JPEG is decoded
    // straight at a fraction of its size, so that a frame of 4000 x 4000 pixels shown in a
    // small box costs about what the box holds.
    [[nodiscard]] static QImage decode(const QByteArray& bytes, int maximumSide, const SizeFor& sizeFor);
    [[nodiscard]] static QImage decodeFile(const QString& path, int maximumSide, qint64 maximumBytes,
                                           const SizeFor& sizeFor);
    // `natural` scaled to fit inside `box` with its proportions kept, each side rounded and at
    // least one pixel: the size an aspect-fit view shows it at. `natural` itself for an empty box.
    [[nodiscard]] static QSize fitted(QSize natural, QSizeF box);

    // The bytes a JPEG decoder holds for the coefficients of the whole picture while it decodes
    // these bytes, whatever size it decodes them at: a progressive JPEG (or one whose components
    // come in scans of their own) is built up scan by scan, so all of it is kept until the last
    // (some 50 MB at 4000 x 4000). 0 for a JPEG of one scan, decoded a few rows at a time, and for
    // what is no JPEG. Read from the markers before the first scan, without decoding anything.
    [[nodiscard]] static qint64 jpegCoefficientBytes(const QByteArray& bytes);
};

} // namespace platform
