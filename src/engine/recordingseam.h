#pragma once

#include <QPointF>
#include <QString>

#include <cstddef>
#include <cstdint>

// Where the stage hands what it shows and plays to the video recording: every frame an
// animation takes (with its layer, position and how late it is) and every buffer the player
// plays. The recording installs itself as the shared seam; until then nothing is kept.
class RecordingSeam
{
  public:
    virtual ~RecordingSeam() = default;

    // A frame on the base layer. correction: the frame's due time minus now, in seconds
    // (negative for a frame taken late).
    virtual void addImage(const QString& path, double timestampCorrection);
    // A frame on another layer at a position of the stage, in points.
    virtual void addImage(const QString& path, int layer, QPointF position, double opacity,
                          double timestampCorrection);
    // Samples the player has just played (22050 Hz, mono, 16-bit).
    virtual void addSound(const std::int16_t* samples, std::size_t count);

    static RecordingSeam& shared();
    // Null restores the seam that keeps nothing.
    static void setShared(RecordingSeam* seam);
};
