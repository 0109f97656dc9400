#pragma once

#include "platform/audio/audiosession.h"

namespace platform {

// The session on a desktop: a microphone is present when the chosen input can be created (a
// WAV file, or a sound card's input that Qt lists); the output always goes to the speaker and
// nothing interrupts. Follows Qt's list of inputs while the program runs.
class DesktopAudioSession : public AudioSession
{
  public:
    DesktopAudioSession();

    [[nodiscard]] bool hasInput() const override;
    [[nodiscard]] QString route() const override { return QStringLiteral("Speaker"); }

  private:
    void watchInputs();

    bool m_watching = false;
    mutable bool m_lastInput = false;
};

} // namespace platform
