#pragma once

#include <QAudioDevice>
#include <QString>

namespace platform {

// Which of the sound server's devices the Qt microphone and speaker open: the server's default
// unless a device was chosen by name. The default is asked for at each opening, so that it
// follows the server when the user changes it. The choice belongs to the shared AudioDevices,
// which installs a fresh one with itself.
class QtAudioDeviceChoice
{
  public:
    // Chooses a device by its description or its identifier; an empty name is the default.
    // False when no such device is present.
    [[nodiscard]] static bool chooseInput(const QString& name);
    [[nodiscard]] static bool chooseOutput(const QString& name);

    // The name the input was chosen by; empty for the default.
    [[nodiscard]] static QString inputName() { return shared().m_input; }
    // The chosen device, or the default; null when there is none (or the chosen one is gone).
    [[nodiscard]] static QAudioDevice input();
    [[nodiscard]] static QAudioDevice output();

    // One line a device, the default marked, for --list-audio-devices.
    [[nodiscard]] static QString describe();

  private:
    static QtAudioDeviceChoice& shared();

    QString m_input;
    QString m_output;
};

} // namespace platform
