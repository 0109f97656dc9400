#include "engine/recordingseam.h"

#include "platform/foundation/sharedinstance.h"

namespace {
RecordingSeam g_nothing;
} // namespace

void RecordingSeam::addImage(const QString&, double) {}
void RecordingSeam::addImage(const QString&, int, QPointF, double, double) {}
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
    RecordingSeam* installed = platform::SharedInstance<RecordingSeam>::get();
    return installed ? *installed : g_nothing;
}
