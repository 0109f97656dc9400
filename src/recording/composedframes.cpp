#include "recording/composedframes.h"

#include <algorithm>

ComposedFrames::ComposedFrames(std::size_t count) : m_states(count, State::Pending), m_pictures(count)
{
    m_clock.start();
}

int ComposedFrames::finish(std::size_t frame, bool written)
{
    int finished = 0;
    {
        std::scoped_lock lock(m_mutex);
        m_states[frame] = written ? State::Written : State::Failed;
        m_finished += 1;
        finished = m_finished;
        m_lastFinished = double(m_clock.nsecsElapsed()) / 1e9;
    }
    m_changed.notify_all();
    return finished;
}

int ComposedFrames::finish(std::size_t frame, platform::FramePtr picture)
{
    const bool written = picture != nullptr;
    {
        std::scoped_lock lock(m_mutex);
        m_pictures[frame] = std::move(picture);
    }
    return finish(frame, written);
}

bool ComposedFrames::waitFor(std::size_t frame)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_states[frame] != State::Pending; });
    return m_states[frame] == State::Written;
}

platform::FramePtr ComposedFrames::take(std::size_t frame)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_states[frame] != State::Pending; });
    return std::move(m_pictures[frame]);
}

int ComposedFrames::finishedCount() const
{
    std::scoped_lock lock(m_mutex);
    return m_finished;
}

bool ComposedFrames::anyFailed() const
{
    std::scoped_lock lock(m_mutex);
    return std::ranges::find(m_states, State::Failed) != m_states.end();
}

bool ComposedFrames::allWritten() const
{
    std::scoped_lock lock(m_mutex);
    return std::ranges::all_of(m_states, [](State s) { return s == State::Written; });
}

double ComposedFrames::lastFinishedAfter() const
{
    std::scoped_lock lock(m_mutex);
    return m_lastFinished;
}
