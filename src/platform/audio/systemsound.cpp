/*
 * Keeps every started sound in one process-wide list until its output reports that it has stopped
 * running. Finished sounds are removed on the main thread at the next play, playingCount or posted
 * closeFinished. Removing one closes its output in the destructor.
 */
#include "platform/audio/systemsound.h"

#include "platform/audio/audiodevices.h"
#include "platform/audio/wavfile.h"
#include "platform/foundation/mainthread.h"

#include <algorithm>
#include <vector>

namespace platform {

namespace {

// Held from a pointer that is never freed: a sound still playing at exit is not closed after
// the audio back end has gone.
std::vector<std::unique_ptr<SystemSound>>& sounds()
{
    static auto* all = new std::vector<std::unique_ptr<SystemSound>>();
    return *all;
}

} // namespace

Result<void> SystemSound::play(const QString& path)
{
    closeFinished();
    auto contents = WavFile::read(path);
    if (!contents) {
        return std::unexpected(contents.error());
    }
    // A format with zero or fewer channels is counted as one, so the division is never by zero.
    const auto channels = std::size_t(std::max(1, contents->format.channels));
    const std::size_t frames = contents->samples.size() / channels;
    // A file with no whole frame succeeds without opening an output.
    if (frames == 0) {
        return {};
    }
    std::unique_ptr<SystemSound> sound(new SystemSound);
    sound->m_output = AudioDevices::createOutput();
    AudioOutput* output = sound->m_output.get();
    if (!output || !output->open(contents->format, sound.get())) {
        // Returning drops sound, whose destructor closes any output that was created.
        return failure(QStringLiteral("%1: no sound output").arg(path));
    }
    if (!output->enqueue(0, contents->samples.data(), frames) || !output->start()) {
        output->close();
        return failure(QStringLiteral("%1: the sound output would not play it").arg(path));
    }
    output->stop(false);
    // Only a sound that was started joins the list, and it stays there until runningChanged(false)
    // marks it finished.
    sounds().push_back(std::move(sound));
    return {};
}

int SystemSound::playingCount()
{
    closeFinished();
    return int(sounds().size());
}

SystemSound::~SystemSound()
{
    if (m_output) {
        m_output->close();
    }
}

void SystemSound::runningChanged(bool running)
{
    if (!running) {
        // Closed later: the output is still inside this call.
        m_finished = true;
        MainThread::post(&SystemSound::closeFinished);
    }
}

void SystemSound::closeFinished()
{
    auto& all = sounds();
    all.erase(std::remove_if(all.begin(), all.end(), [](const auto& sound) { return sound->m_finished; }),
              all.end());
}

} // namespace platform
