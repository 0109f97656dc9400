#pragma once

#include "recording/animrecordingimage.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSize>
#include <QString>

#include <vector>

// One frame of a recorded show: the base layer's picture and the overlay events visible in it,
// in layer order (a hidden layer is present as an event without a path).
class AnimLayeredImage
{
  public:
    AnimLayeredImage() = default;
    explicit AnimLayeredImage(QString baseImagePath) : m_baseImagePath(std::move(baseImagePath)) {}

    [[nodiscard]] const QString& baseImagePath() const { return m_baseImagePath; }
    void setBaseImagePath(const QString& path) { m_baseImagePath = path; }
    [[nodiscard]] const std::vector<AnimRecordingImage>& layeredImages() const { return m_layeredImages; }
    void addLayeredImage(const AnimRecordingImage& image);
    // True when at least one overlay shows a picture: only such frames need composing.
    [[nodiscard]] bool hasLayers() const;

    // A picture of `size` filled with `colour`.
    [[nodiscard]] static QImage makeBlankImage(const QColor& colour, QSize size);
    // `a` with `b` drawn over it at `position` with `alpha`, at a's size.
    [[nodiscard]] static QImage mergeImage(const QImage& a, const QImage& b, QPointF position, float alpha);

  private:
    QString m_baseImagePath;
    std::vector<AnimRecordingImage> m_layeredImages;
};
