#pragma once

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <cmath>
#include <optional>

// One image event of the recording: from `time` on (seconds on the show's timeline), layer
// `layerIndex` shows the picture at `imagePath`, with its top-left corner at `imagePosition`
// (stage points) and the given opacity, fitted with its proportions kept into `imageBox` (stage
// points) as the view that showed it fits it; an empty box: at the picture's own size. An event
// without a path hides the layer.
struct AnimRecordingImage
{
    std::optional<QString> imagePath;
    double time = 0;
    int layerIndex = 0;
    QPointF imagePosition;
    float imageOpacity = 1.0f;
    QSizeF imageBox;

    // A base-layer event at (0,0), fully opaque.
    [[nodiscard]] static AnimRecordingImage animationImage(std::optional<QString> path, double timestamp)
    {
        return AnimRecordingImage{std::move(path), timestamp, 0, QPointF(), 1.0f, QSizeF()};
    }
    [[nodiscard]] bool isNullImage() const { return !imagePath.has_value(); }
    [[nodiscard]] QString layerIndexKey() const { return QString::number(layerIndex); }
    // The frame of the timeline this event falls into at `fps` frames per second. Times carry
    // the clock's rounding (a tenth of a microsecond at today's dates): a hair of tolerance
    // keeps a picture due exactly on a frame in that frame.
    [[nodiscard]] int frameForFPS(int fps) const { return int(std::floor(time * fps + kFrameTolerance)); }
    static constexpr double kFrameTolerance = 1e-4;
};
