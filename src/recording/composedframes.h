#pragma once

#include "platform/ffmpeg/ffmpegptr.h"

#include <QElapsedTimer>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

// Which frames of a movie export are finished, and the finished pictures the transcoder has not
// taken yet, for the transcoder that encodes them as the composition makes them. Safe on any
// thread.
class ComposedFrames
{
  public:
    explicit ComposedFrames(std::size_t count);

    // Marks the frame finished with its picture (a null picture: failed), kept until taken;
    // returns how many frames are finished now.
    int finish(std::size_t frame, platform::FramePtr picture);
    // Waits until the frame is finished and hands over its picture; null when it failed or was
    // already taken.
    [[nodiscard]] platform::FramePtr take(std::size_t frame);
    // Seconds from construction until the last frame finished.
    [[nodiscard]] double lastFinishedAfter() const;

  private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::uint8_t> m_done;
    std::vector<platform::FramePtr> m_pictures;
    int m_finished = 0;
    double m_lastFinished = 0;
    QElapsedTimer m_clock;
};
