/*
 * Gives the seam's base behaviour, which keeps nothing: the add and clear calls do nothing, no
 * audio is read back and no end is set. The boxed variant forwards to the positioned addImage with
 * the box's top-left corner, dropping its size.
 */
#include "engine/recordingseam.h"

#include "platform/foundation/sharedinstance.h"

void RecordingSeam::addImage(const QString&, double) {}
void RecordingSeam::addImage(const QString&, int, QPointF, double, double) {}
void RecordingSeam::addImageInBox(const QString& path, int layer, QRectF box, double opacity,
                                  double timestampCorrection)
{
    // Because of this forward, a subclass that overrides only the positioned addImage still
    // receives boxed frames.
    addImage(path, layer, box.topLeft(), opacity, timestampCorrection);
}
void RecordingSeam::addSound(const std::int16_t*, std::size_t) {}
void RecordingSeam::replaceLastSound(const std::int16_t*, std::size_t) {}
void RecordingSeam::clearAudioBufferFromRecordingTime(bool) {}
int RecordingSeam::readAudioFromBuffer(std::int16_t*, unsigned long, int) const
{
    return 0;
}

bool RecordingSeam::isEndTimeSet() const
{
    return false;
}

RecordingSeam& RecordingSeam::shared()
{
    // Nothing recording: every call is a no-op.
    return platform::SharedInstance<RecordingSeam>::orDefault();
}
