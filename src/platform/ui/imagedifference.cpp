#include "platform/ui/imagedifference.h"

#include <cstring>

namespace platform {

namespace {

// The first and last differing column of a row, narrowing [left, right]: only the columns
// outside what is already known to differ need looking at.
template <typename Pixel> void widen(const uchar* rowA, const uchar* rowB, int width, int& left, int& right)
{
    const auto* pa = reinterpret_cast<const Pixel*>(rowA);
    const auto* pb = reinterpret_cast<const Pixel*>(rowB);
    // Most rows change nothing outside what is already known: one comparison of each side
    // tells, and only a side that differs is searched pixel by pixel.
    if (left > 0 && std::memcmp(pa, pb, std::size_t(left) * sizeof(Pixel)) != 0) {
        for (int x = 0; x < left; ++x) {
            if (pa[x] != pb[x]) {
                left = x;
                break;
            }
        }
    }
    const int beyond = right + 1;
    if (beyond < width &&
        std::memcmp(pa + beyond, pb + beyond, std::size_t(width - beyond) * sizeof(Pixel)) != 0) {
        for (int x = width - 1; x > right; --x) {
            if (pa[x] != pb[x]) {
                right = x;
                break;
            }
        }
    }
}

} // namespace

QRect differingRect(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format()) {
        return a.rect().united(b.rect());
    }
    const int height = a.height();
    const int depth = a.depth();
    const qsizetype used = (qsizetype(a.width()) * depth + 7) / 8; // row padding is not picture
    auto rowDiffers = [&](int y) { return std::memcmp(a.constScanLine(y), b.constScanLine(y), used) != 0; };
    int top = 0;
    while (top < height && !rowDiffers(top)) {
        ++top;
    }
    if (top == height) {
        return {};
    }
    int bottom = height - 1;
    while (!rowDiffers(bottom)) {
        --bottom;
    }
    if (depth % 8 != 0) {
        return QRect(0, top, a.width(), bottom - top + 1);
    }
    // Columns are found in bytes for depths other than 32 bits, then turned into pixels.
    const int bytesPerPixel = depth / 8;
    const int columns = depth == 32 ? a.width() : int(used);
    int left = columns;
    int right = -1;
    for (int y = top; y <= bottom; ++y) {
        if (depth == 32) {
            widen<quint32>(a.constScanLine(y), b.constScanLine(y), columns, left, right);
        } else {
            widen<uchar>(a.constScanLine(y), b.constScanLine(y), columns, left, right);
        }
    }
    if (depth != 32) {
        left /= bytesPerPixel;
        right /= bytesPerPixel;
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace platform
