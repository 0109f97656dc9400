#include "platform/ui/scaledimagecache.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

// Scaled pictures put aside for showing again: a loop of clip frames fits at the sizes a
// window shows the TV at. A picture larger than a share of that is never put aside (the
// stage's own frames are built anew for every showing).

// Blends two pixels, all four channels at once, two at a time: `a` and `b` are weights out
// of 256 that add up to 256.
inline quint32 blend(quint32 x, quint32 a, quint32 y, quint32 b)
{
    quint32 redBlue = (x & 0xff00ffu) * a + (y & 0xff00ffu) * b;
    redBlue = (redBlue >> 8) & 0xff00ffu;
    const quint32 alphaGreen = (((x >> 8) & 0xff00ffu) * a + ((y >> 8) & 0xff00ffu) * b) & 0xff00ff00u;
    return alphaGreen | redBlue;
}

// Where a row or column of device pixels takes its colour from: the two source pixels
// around the point it samples, and the weight of the second one out of 256.
struct Sample
{
    int first = 0;
    int second = 0;
    quint32 weight = 0;
};

// Device pixel `device` (its centre at device + 0.5) samples the source at
// (device + 0.5 - start) * step - 0.5; beyond the source's edges its edge pixels repeat.
Sample sampleAt(int device, double start, double step, int sourceLength)
{
    const double at = (device + 0.5 - start) * step - 0.5;
    const auto fixed = static_cast<qint64>(std::floor(at * 256.0 + 0.5));
    Sample s;
    s.first = int(fixed >> 8);
    s.weight = quint32(fixed & 0xff);
    if (s.first < 0) {
        return {0, 0, 0};
    }
    if (s.first >= sourceLength - 1) {
        return {sourceLength - 1, sourceLength - 1, 0};
    }
    s.second = s.first + 1;
    return s;
}

// out[i] = upper[i] and lower[i] blended, lower's weight `weight` out of 256.
void blendRows(const quint32* upper, const quint32* lower, quint32 weight, quint32* out, int count)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i lowerWeight = _mm_set1_epi16(short(weight));
    const __m128i upperWeight = _mm_set1_epi16(short(256 - weight));
    for (; i + 4 <= count; i += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + i));
        const __m128i low =
            _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), upperWeight),
                                         _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), lowerWeight)),
                           8);
        const __m128i high =
            _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), upperWeight),
                                         _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), lowerWeight)),
                           8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < count; ++i) {
        out[i] = blend(upper[i], 256 - weight, lower[i], weight);
    }
}

// Each device pixel of a row from the two pixels of `row` its column samples.
void blendAcross(const quint32* row, const std::vector<Sample>& columns, quint32* out)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (const Sample& c : columns) {
        // The pixel the column samples and the one after it, side by side; their weights
        // likewise (an edge column's second pixel has none).
        const __m128i pair =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + c.first)), zero);
        const auto w = short(c.weight);
        const auto iw = short(256 - c.weight);
        const __m128i weighted = _mm_mullo_epi16(pair, _mm_set_epi16(w, w, w, w, iw, iw, iw, iw));
        const __m128i sum = _mm_srli_epi16(_mm_add_epi16(weighted, _mm_srli_si128(weighted, 8)), 8);
        *out++ = quint32(_mm_cvtsi128_si32(_mm_packus_epi16(sum, sum)));
    }
#else
    for (const Sample& c : columns) {
        *out++ = blend(row[c.first], 256 - c.weight, row[c.first + 1], c.weight);
    }
#endif
}

} // namespace

QRect ScaledImageCache::coveredPixels(const QRectF& onDevice)
{
    const int left = int(std::ceil(onDevice.left() - 0.5));
    const int top = int(std::ceil(onDevice.top() - 0.5));
    const int right = int(std::ceil(onDevice.right() - 0.5));
    const int bottom = int(std::ceil(onDevice.bottom() - 0.5));
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

QImage ScaledImageCache::drawable(const QImage& image)
{
    const QImage::Format format = image.format();
    if (image.isNull() || format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied) {
        return image;
    }
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

bool ScaledImageCache::draw(QPainter& painter, const QImage& source, const QRectF& target,
                            const QRegion& exposed)
{
    const QTransform device = painter.deviceTransform();
    if (device.type() > QTransform::TxScale || device.m11() <= 0 || device.m22() <= 0) {
        return false;
    }
    const QRectF onDevice = device.mapRect(target);
    const QRect pixels = coveredPixels(onDevice);
    if (pixels.isEmpty() || source.isNull()) {
        return false;
    }
    // A picture at its own size is drawn as it is, any other from its scaled copy.
    const bool asItIs =
        source.devicePixelRatio() == 1.0 && pixels.size() == source.size() && onDevice == QRectF(pixels);
    const QImage& shown = asItIs ? source : scaled(source, onDevice);
    const QTransform inPixels =
        QTransform::fromTranslate(pixels.x(), pixels.y()) * device.inverted() * painter.worldTransform();
    // One exposed rectangle at a time: Qt copies a picture row by row only where the clip is a
    // single rectangle, and blends it in pixel runs spread over its thread pool where the clip
    // is a region (a change partly hidden by a view above).
    for (const QRect& part : exposed) {
        painter.save();
        painter.setClipRect(part, Qt::IntersectClip);
        painter.setWorldTransform(inPixels);
        // Pixel for pixel: with smoothing asked for, Qt would blend even an unscaled picture
        // with transparency in pixel runs over its thread pool.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QPoint(0, 0), shown);
        painter.restore();
    }
    return true;
}

void ScaledImageCache::invalidate(const QRect& changed)
{
    m_stale = m_stale.united(changed);
}

void ScaledImageCache::clear()
{
    m_scaled = QImage();
    m_onDevice = QRectF();
    m_sourceSize = QSize();
    m_sourceFormat = QImage::Format_Invalid;
    m_stale = QRect();
}

const QImage& ScaledImageCache::scaled(const QImage& source, const QRectF& onDevice)
{
    const QRect pixels = coveredPixels(onDevice);
    if (source.size() != m_sourceSize || source.format() != m_sourceFormat || onDevice != m_onDevice ||
        m_scaled.size() != pixels.size()) {
        clear(); // what was kept was scaled for another place
        m_sourceSize = source.size();
        m_sourceFormat = source.format();
        m_onDevice = onDevice;
        m_scaled = QImage(pixels.size(), source.format());
        if (!m_scaled.isNull() && !source.isNull()) {
            resample(source, m_scaled.rect());
        }
        return m_scaled;
    }
    // Another picture is scaled where it differs from the one shown until now, as invalidate()
    // said. No scaled copy of a picture shown before is kept: the frame store decodes a clip's
    // frames afresh as they come round, so such a copy would never be asked for again.
    if (!m_stale.isEmpty() && !m_scaled.isNull()) {
        resample(source, reachedBy(m_stale));
    }
    m_stale = QRect();
    return m_scaled;
}

QRect ScaledImageCache::reachedBy(const QRect& pixels) const
{
    const QRect covered = coveredPixels(m_onDevice);
    const double perPixelX = m_onDevice.width() / m_sourceSize.width();
    const double perPixelY = m_onDevice.height() / m_sourceSize.height();
    // A device pixel blends the two source pixels around the point it samples, so a source
    // pixel reaches the device pixels that sample up to one pixel either side of it; a
    // changed edge pixel also reaches every device pixel beyond the edge.
    auto span = [](int first, int last, int sourceLength, double start, double perPixel, int coveredFirst,
                   int coveredEnd) {
        const int from =
            first <= 0 ? coveredFirst : int(std::floor((first - 0.5) * perPixel + start - 0.5)) - 1;
        const int to =
            last >= sourceLength - 1 ? coveredEnd : int(std::ceil((last + 1.5) * perPixel + start - 0.5)) + 1;
        return std::pair{from, to};
    };
    const auto [left, right] = span(pixels.left(), pixels.right(), m_sourceSize.width(), m_onDevice.left(),
                                    perPixelX, covered.left(), covered.right());
    const auto [top, bottom] = span(pixels.top(), pixels.bottom(), m_sourceSize.height(), m_onDevice.top(),
                                    perPixelY, covered.top(), covered.bottom());
    return QRect(QPoint(left, top), QPoint(right, bottom))
        .intersected(covered)
        .translated(-covered.topLeft());
}

void ScaledImageCache::resample(const QImage& source, const QRect& area)
{
    const QRect rect = area.intersected(m_scaled.rect());
    if (rect.isEmpty()) {
        return;
    }
    m_pixelsScaled += qint64(rect.width()) * rect.height();
    const QPoint origin = coveredPixels(m_onDevice).topLeft();
    const int sourceWidth = m_sourceSize.width();
    const double stepX = sourceWidth / m_onDevice.width();
    const double stepY = m_sourceSize.height() / m_onDevice.height();
    std::vector<Sample> columns(std::size_t(rect.width()));
    for (int i = 0; i < rect.width(); ++i) {
        columns[std::size_t(i)] =
            sampleAt(origin.x() + rect.left() + i, m_onDevice.left(), stepX, sourceWidth);
    }
    // Each row is blended from two source rows first, over the source columns it samples,
    // then across; the spare pixel at the end is read with no weight by the last column.
    const int firstColumn = columns.front().first;
    const int lastColumn = columns.back().second;
    std::vector<quint32> between(std::size_t(sourceWidth) + 1, 0);
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const Sample row = sampleAt(origin.y() + y, m_onDevice.top(), stepY, m_sourceSize.height());
        blendRows(reinterpret_cast<const quint32*>(source.constScanLine(row.first)) + firstColumn,
                  reinterpret_cast<const quint32*>(source.constScanLine(row.second)) + firstColumn,
                  row.weight, between.data() + firstColumn, lastColumn - firstColumn + 1);
        blendAcross(between.data(), columns, reinterpret_cast<quint32*>(m_scaled.scanLine(y)) + rect.left());
    }
}

} // namespace platform
