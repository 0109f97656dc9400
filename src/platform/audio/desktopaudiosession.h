#pragma once

#include "platform/audio/audiosession.h"

#include <QPointer>

class QMediaDevices;

namespace platform {

// The session on a desktop: a microphone is present when the chosen input can be created (a
// WAV file, or a sound card's input that Qt lists); the output always goes to the speaker and
// nothing interrupts. While an input handler is set, the session follows the input's presence
// and tells each change once.
class DesktopAudioSession : public AudioSession
{
  public:
    // How often the session looks whether the chosen input is there. Qt's signal for a changed
    // list of inputs does not come from every sound server (PulseAudio under Qt 6.4 never sends
    // it), so the session looks itself: soon enough for a person who has just pulled a plug, and
    // a look costs a copy of Qt's short device list.
    static constexpr double kInputCheckInterval = 1.0;

    DesktopAudioSession();
    ~DesktopAudioSession() override;
    DesktopAudioSession(const DesktopAudioSession&) = delete;
    DesktopAudioSession& operator=(const DesktopAudioSession&) = delete;

    [[nodiscard]] bool hasInput() const override;
    [[nodiscard]] QString route() const override { return QStringLiteral("Speaker"); }

    // Tells the input handler when the input came or went since it was last told.
    void checkInput();

  protected:
    void inputWatchChanged(bool watching) override;

  private:
    void followQtInputs();

    QPointer<QMediaDevices> m_qtDevices;
    bool m_lastInput = false;
};

} // namespace platform
