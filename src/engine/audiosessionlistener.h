#pragma once

#include <QString>

// Told about interruptions of the audio session while it owns the session.
class AudioSessionListenerDelegate
{
  public:
    virtual ~AudioSessionListenerDelegate() = default;
    // state: kBeginInterruption or kEndInterruption.
    virtual void asInterruptionListener(int state) = 0;
};

// The session-wide rules (category, speaker route) and the forwarding of interruptions to
// whichever object owns the session at the moment. Main thread only.
class AudioSessionListener
{
  public:
    static constexpr int kBeginInterruption = 1;
    static constexpr int kEndInterruption = 0;

    static AudioSessionListener& sharedListener();
    static void setDelegate(AudioSessionListenerDelegate* delegate);
    [[nodiscard]] static AudioSessionListenerDelegate* delegate();
    static void callDelegate(int state);

    // Play-and-record when forced or a microphone is present, media playback otherwise.
    static void setCorrectSessionType(bool force);
    // Sends the sound to the speaker when the route would use the receiver.
    static void fixAudioRouteIfNeeded();
    [[nodiscard]] static QString getAudioRoute();
    [[nodiscard]] static bool hasAudioInput();
    [[nodiscard]] static bool isPodTouch() { return false; }
    [[nodiscard]] static float getVolume();

  private:
    AudioSessionListenerDelegate* m_delegate = nullptr;
};
