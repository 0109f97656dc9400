#pragma once

#include <QPointer>

namespace platform {
class AlertView;
}

// The alert that asks for a microphone, at a start without one and each time it goes away. One
// is up at most, however often the microphone goes: a person who pulls the plug twice has one
// thing to answer, not a stack. Main thread only.
class MicrophoneAlert
{
  public:
    MicrophoneAlert() = default;
    MicrophoneAlert(const MicrophoneAlert&) = delete;
    MicrophoneAlert& operator=(const MicrophoneAlert&) = delete;

    // Puts the alert up, titled with what is missing, unless it is up already.
    void show();
    // Takes it down as its OK would, which only closes it: a microphone is back and listened to,
    // so what it asks for has been done.
    void close();
    [[nodiscard]] bool isShown() const;

  private:
    QPointer<platform::AlertView> m_alert;
};
