#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstddef>
#include <cstdint>

// Where the stage hands what it shows and plays to the video recording: every frame an
// animation takes (with its layer, position and how late it is) and every buffer the player
// plays, and where the player reads a recorded show back. The recording installs itself as the
// shared seam; until then nothing is kept.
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
    // The same for a view that fits its pictures into `box` (stage points) with their proportions
    // kept: the recording draws them there at that size, whatever their own.
    virtual void addImageInBox(const QString& path, int layer, QRectF box, double opacity,
                               double timestampCorrection);
    // Samples the player has just played (22050 Hz, mono, 16-bit).
    virtual void addSound(const std::int16_t* samples, std::size_t count);
    // The player put other samples in place of the last buffer it gave, before it was heard.
    virtual void replaceLastSound(const std::int16_t* samples, std::size_t count);
    // Each time the player starts: sound it had queued beyond what was heard by now is dropped
    // (force: even when no show is being recorded).
    virtual void clearAudioBufferFromRecordingTime(bool force);
    // The replay's sound: up to `count` samples of the recorded soundtrack from `start` on; the
    // number copied (0 past its end).
    [[nodiscard]] virtual int readAudioFromBuffer(std::int16_t* out, unsigned long start, int count) const;
    // Whether the show being recorded has been given its end: from then on a layer that is
    // cleared stays as it was in the recording.
    [[nodiscard]] virtual bool isEndTimeSet() const;

    // The installed seam (platform::SharedInstance<RecordingSeam>); while none is, one that
    // keeps nothing. Any thread.
    static RecordingSeam& shared();
};
