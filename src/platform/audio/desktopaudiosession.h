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
    // How often the session looks whether the chosen input is there. The sound server tells Qt
    // at once when a microphone comes or goes, and Qt's list of microphones follows, but Qt's
    // signal for a changed list does not come from every server (PulseAudio under Qt 6.4 sends
    // none when one goes, nor one that reaches a QMediaDevices when one comes), so the session
    // looks at the list itself, once a recorder buffer: a person who speaks as soon as the plug
    // is back is heard from the first word, and a look costs a copy of Qt's short device list.
    static constexpr double kInputCheckInterval = 0.1;

    DesktopAudioSession();
    ~DesktopAudioSession() override;
    DesktopAudioSession(const DesktopAudioSession&) = delete;
    DesktopAudioSession& operator=(const DesktopAudioSession&) = delete;

    [[nodiscard]] bool hasInput() const override;
    [[nodiscard]] QString route() const override { return QStringLiteral("Speaker"); }

    // Tells the input handler when the input came or went since it was last told.
    void checkInput();
    void lookForInputChange() override { checkInput(); }

  protected:
    void inputWatchChanged(bool watching) override;

  private:
    void followQtInputs();

    QPointer<QMediaDevices> m_qtDevices;
    bool m_lastInput = false;
};

} // namespace platform
