#pragma once

#include <QImage>
#include <QRect>

namespace platform {

// The smallest rectangle holding every pixel in which two pictures differ: an empty
// rectangle when they are equal, both whole pictures when their size or format differ.
// Pictures of fewer than 8 bits a pixel differ in whole rows.
[[nodiscard]] QRect differingRect(const QImage& a, const QImage& b);

} // namespace platform
