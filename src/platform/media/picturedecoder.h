#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace platform {

// Turns the bytes a server sent for a picture into an image, or a null image when they are not
// one we can show: not a picture at all, one that does not decode, or one whose size is beyond
// any use (a few bytes of PNG can claim 30000 x 30000 pixels). The size is read from the header
// before anything is decoded, so such a claim costs nothing.
class PictureDecoder
{
  public:
    PictureDecoder() = delete;

    [[nodiscard]] static QImage decode(const QByteArray& bytes, int maximumSide);
    // The same for a file that holds such bytes (a cached or unpacked download); a null image
    // for one that cannot be read or is no regular file of at most `maximumBytes`.
    [[nodiscard]] static QImage decodeFile(const QString& path, int maximumSide, qint64 maximumBytes);
};

} // namespace platform
