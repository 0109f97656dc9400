#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

class QLabel;

// What the library's screens share: their pictures from "KsxResources.bundle/images/", pictures
// with rounded corners, and the one-point text shadow of their labels.
class KsxResources
{
  public:
    [[nodiscard]] static QImage image(const QString& name);
    // The picture scaled into `size` with corners of `radius` points; a null picture stays null.
    [[nodiscard]] static QImage roundedImage(const QImage& image, QSize size, double radius);
    // Plain text in `colour` over a clear background, with a sharp shadow one point down-right.
    static void styleShadowedLabel(QLabel* label, const QColor& colour, const QColor& shadow);
};
