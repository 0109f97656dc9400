/*
 * Passes finished frame pictures from the composing threads to the one that takes them in order.
 * finish stores a picture and wakes any waiters, and take blocks on the shared mutex and condition
 * until that frame is marked done.
 */
#include "recording/composedframes.h"

ComposedFrames::ComposedFrames(std::size_t count) : m_done(count, 0), m_pictures(count)
{
    m_clock.start();
}

int ComposedFrames::finish(std::size_t frame, platform::FramePtr picture)
{
    int finished = 0;
    {
        std::scoped_lock lock(m_mutex);
        m_done[frame] = 1;
        m_pictures[frame] = std::move(picture);
        m_finished += 1;
        finished = m_finished;
        m_lastFinished = double(m_clock.nsecsElapsed()) / 1e9;
    }
    // Notified after the lock is released, so woken waiters need not block on it straight away.
    m_changed.notify_all();
    return finished;
}

platform::FramePtr ComposedFrames::take(std::size_t frame)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_done[frame] != 0; });
    // Moving the picture out leaves its slot empty, so a second take of the same frame returns
    // null at once.
    return std::move(m_pictures[frame]);
}

double ComposedFrames::lastFinishedAfter() const
{
    std::scoped_lock lock(m_mutex);
    return m_lastFinished;
}
