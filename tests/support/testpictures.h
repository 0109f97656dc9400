#pragma once

#include <QByteArray>
#include <QColor>

// Pictures as a server might send them, for the tests of every path that shows one.

// A well-formed PNG header that claims a picture of side x side pixels; a few bytes on the wire.
[[nodiscard]] QByteArray hugePngHeader(quint32 side);
// A colour JPEG of a few bytes whose header claims side x side pixels (at most 65535).
[[nodiscard]] QByteArray jpegClaiming(int side);
// A real PNG of side x side pixels, one bit each and all alike: large in pixels, small in bytes.
[[nodiscard]] QByteArray pngOf(int side);
// A real JPEG of one colour, `side` x `side` pixels: a frame of a clip made far larger than any
// screen shows it, still under the side the program takes.
[[nodiscard]] QByteArray oneColourJpeg(int side, const QColor& colour);
// The same written progressively, in scans that each refine the whole picture, as cameras and
// web tools often save large pictures: a decoder holds all of its coefficients until the last.
[[nodiscard]] QByteArray oneColourProgressiveJpeg(int side, const QColor& colour);
