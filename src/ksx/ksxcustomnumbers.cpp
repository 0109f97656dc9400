/*
 * Cuts ten digit images out of one vertical strip at construction and builds any number from 0 to
 * 1000000 by painting its digits left to right, each overlapping the one before. getImageForNumber
 * walks the decimal places from millions down, joins digit images pairwise through mergeImage, and
 * caches the result by the number's text, so each number is drawn once per instance.
 */
#include "ksxcustomnumbers.h"

#include "ksx/ksxutils.h"
#include "platform/foundation/paths.h"

#include <QPainter>

KsxCustomNumbers::KsxCustomNumbers(bool isIpad) : m_isIpad(isIpad), m_imgHeight(isIpad ? 56 : 28)
{
    QImage strip(platform::Paths::bundlePath(
        isIpad ? QStringLiteral("KsxResources.bundle/images/percents-forRaisingIpad.png")
               : QStringLiteral("KsxResources.bundle/images/percents-forRaising.png")));
    m_isRetina = !strip.isNull() && KsxUtils::isRetinaImage(strip);
    const int scale = m_isRetina ? 2 : 1;
    const int width = (isIpad ? 36 : 18) * scale;
    const int height = m_imgHeight * scale;
    // Cells lie one pitch apart down the strip: on a phone at scale 2, cell 3 starts at row 300
    // and is 36 by 56 pixels.
    const int pitch = (isIpad ? 100 : 50) * scale;
    for (int cell = 0; cell < 10; ++cell) {
        // Cells hold the digits 1 to 9, then 0.
        QImage digit = strip.isNull() ? QImage() : strip.copy(0, cell * pitch, width, height);
        // Setting the ratio keeps each digit's size in points the same at either scale, so
        // mergeImage can measure in points.
        if (!digit.isNull())
            digit.setDevicePixelRatio(scale);
        m_imagesArray[(cell + 1) % 10] = digit;
    }
}

QImage KsxCustomNumbers::mergeImage(const QImage& left, const QImage& right) const
{
    const double ratio = left.isNull() ? 1.0 : left.devicePixelRatio();
    const QSizeF a = left.deviceIndependentSize();
    const QSizeF b = right.deviceIndependentSize();
    // On a phone, two 18-point digits give 18 + 18 - 9 = 27 points; the height is the fixed digit
    // height, not the images' own.
    const double width = a.width() + b.width() - overlap();
    QImage merged(QSize(qRound(width * ratio), qRound(m_imgHeight * ratio)),
                  QImage::Format_ARGB32_Premultiplied);
    merged.setDevicePixelRatio(ratio);
    merged.fill(Qt::transparent);
    QPainter p(&merged);
    p.drawImage(QPointF(0, 0), left);
    p.drawImage(QPointF(a.width() - overlap(), 0), right);
    return merged;
}

QImage KsxCustomNumbers::getImageForNumber(int number)
{
    // Compared without sign: a negative number is a huge one here, and refused with them.
    if (static_cast<unsigned>(number) > 1000000u)
        return {};
    const QString key = QString::number(number);
    if (const auto cached = m_imagesCache.constFind(key); cached != m_imagesCache.constEnd())
        return *cached;
    QImage image;
    if (number == 0) {
        image = m_imagesArray[0];
    } else {
        bool leading = true;
        // For 305 the four leading zero places are skipped, then 3, the inner 0 and 5 are merged
        // in that order; 1000000 is the largest number the seven places hold.
        for (int place = 1000000; place >= 1; place /= 10) {
            const int digit = (number / place) % 10;
            if (leading && digit == 0)
                continue;
            leading = false;
            image = image.isNull() ? m_imagesArray[digit] : mergeImage(image, m_imagesArray[digit]);
        }
    }
    m_imagesCache.insert(key, image);
    return image;
}
