#pragma once

#include "platform/audio/audiodevice.h"
#include "platform/foundation/result.h"

#include <QString>

#include <memory>

namespace platform {

// A short sound played once beside everything else, as a phone plays its system sounds: each
// gets an output of its own (from AudioDevices), which is closed once the sound has played.
// Main thread only.
class SystemSound : private AudioOutputListener
{
  public:
    // Plays the sound file once; a failure says why and plays nothing.
    [[nodiscard]] static Result<void> play(const QString& path);
    // Sounds started and not yet played out.
    [[nodiscard]] static int playingCount();

    ~SystemSound() override;

  private:
    SystemSound() = default;
    void bufferDone(int) override {}
    void runningChanged(bool running) override;
    static void closeFinished();

    std::unique_ptr<AudioOutput> m_output;
    bool m_finished = false;
};

} // namespace platform
