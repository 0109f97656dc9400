#include "engine/recordingseam.h"

#include <atomic>

namespace {
RecordingSeam g_nothing;
std::atomic<RecordingSeam*> g_seam{&g_nothing};
} // namespace

void RecordingSeam::addImage(const QString&, double) {}
void RecordingSeam::addImage(const QString&, int, QPointF, double, double) {}
void RecordingSeam::addSound(const std::int16_t*, std::size_t) {}
void RecordingSeam::clearAudioBufferFromRecordingTime(bool) {}
int RecordingSeam::readAudioFromBuffer(std::int16_t*, unsigned long, int) const
{
    return 0;
}

RecordingSeam& RecordingSeam::shared()
{
    return *g_seam.load();
}

void RecordingSeam::setShared(RecordingSeam* seam)
{
    g_seam.store(seam ? seam : &g_nothing);
}
