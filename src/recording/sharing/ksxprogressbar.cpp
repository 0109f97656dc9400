/*
 * Builds the bar from two image views, with the progress layer created first so it stacks below
 * the frame picture. setProgress cuts a window out of the fill picture at the given progress,
 * masks it and shows it at a fixed offset inside the frame. The mask's size in points sets the
 * window's size.
 */
#include "recording/sharing/ksxprogressbar.h"

#include "ksx/ksxutils.h"
#include "platform/ui/device.h"
#include "platform/ui/imageview.h"
#include "recording/sharing/shareart.h"

KsxProgressBar::KsxProgressBar(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame);
    // Read once at construction; in setProgress it picks the fill's offset inside the frame.
    m_isIpad = platform::Device::isTablet();
    // The fill goes below the frame picture, whose border covers the fill's edges.
    m_layerProgress = new platform::ImageView(this);
    m_layerProgress->setObjectName(QStringLiteral("layerProgress"));
    m_layerProgress->setContentMode(platform::ImageView::ContentMode::ScaleToFill);
    m_layerBackground = new platform::ImageView(this);
    m_layerBackground->setObjectName(QStringLiteral("layerBackground"));
    m_layerBackground->setContentMode(platform::ImageView::ContentMode::ScaleToFill);
    const QImage frameImage =
        shareArt(QStringLiteral("pb-layer1Ipad.png"), QStringLiteral("pb-layer1-Land.png"));
    m_layerBackground->setImage(frameImage);
    m_layerBackground->setGeometry(QRect(QPoint(0, 0), frameImage.size()));
    m_fill = shareArt(QStringLiteral("pb-layer2Ipad.png"), QStringLiteral("pb-layer2-Land.png"));
    m_mask = shareArt(QStringLiteral("pb-maskIpad.png"), QStringLiteral("pb-mask-Land.png"));
}

QImage KsxProgressBar::maskImage(const QImage& image, const QImage& mask)
{
    if (image.isNull() || mask.isNull()) {
        return {};
    }
    // Converted to ARGB32 so each scan line can be read and written as QRgb values.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const QImage m = (mask.size() == image.size() ? mask : mask.scaled(image.size()))
                         .convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        const uchar* maskLine = m.constScanLine(y);
        for (int x = 0; x < out.width(); ++x) {
            // A mask value of 0 keeps the pixel's alpha and 255 clears it; alpha 200 under mask
            // value 128 gives 200 * 127 / 255 = 99.
            const int alpha = qAlpha(line[x]) * (255 - maskLine[x]) / 255;
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), alpha);
        }
    }
    out.setDevicePixelRatio(image.devicePixelRatio());
    return out;
}

void KsxProgressBar::setProgress(double p)
{
    // The negated form also rejects NaN, which fails both comparisons.
    if (!(p >= 0.0 && p <= 1.0)) {
        return;
    }
    m_progressValue = p;
    // The value is kept even without pictures, so progress() still reports it.
    if (m_fill.isNull() || m_mask.isNull()) {
        return;
    }
    // k turns the mask's points into fill pixels when the fill is a double-resolution picture.
    const int k = KsxUtils::isRetinaImage(m_fill) ? 2 : 1;
    const int w = int(m_mask.width() / m_mask.devicePixelRatio());
    const int h = int(m_mask.height() / m_mask.devicePixelRatio());
    // With a mask 200 points wide and p at 0.25, a is 50, so the copy starts at 150 points (300
    // pixels when k is 2) and is 200 points wide.
    const int a = int(p * w);
    // The window onto the fill moves left as the progress grows: at 0 it shows the fill's
    // empty right half, at 1 its full left half.
    QImage piece = m_fill.copy((w - a) * k, 0, w * k, h * k);
    piece.setDevicePixelRatio(k);
    const QImage result = maskImage(piece, m_mask);
    m_layerProgress->setImage(result);
    const QPoint origin = m_isIpad ? QPoint(26, 24) : QPoint(13, 12);
    m_layerProgress->setGeometry(QRect(origin, QSize(w, h)));
}
