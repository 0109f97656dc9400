/*
 * Declares a sound-only player that owns an AQPlayer and takes the audio session and its
 * interruption delegate while it is active.
 */
#pragma once

#include "engine/audiosessionlistener.h"

#include <QString>

#include <memory>

class AQPlayer;

// A sound player for a screen that needs sounds without listening. Main thread only.
class AQSoundPlayer : public AudioSessionListenerDelegate
{
  public:
    AQSoundPlayer();
    ~AQSoundPlayer() override;
    AQSoundPlayer(const AQSoundPlayer&) = delete;
    AQSoundPlayer& operator=(const AQSoundPlayer&) = delete;

    void playSoundFromFile(const QString& path, float volume = 1.0f);
    void startPlayQueue(bool resume);
    void stopPlayQueue();
    void pausePlayQueue();
    void playToggle();
    void setQueueVolume(float volume);
    void activateAudioSession(bool active);
    void asInterruptionListener(int state) override;

    [[nodiscard]] AQPlayer* player() { return m_player.get(); }
    [[nodiscard]] bool playbackWasInterrupted() const { return m_playbackWasInterrupted; }
    [[nodiscard]] bool playbackWasPaused() const { return m_playbackWasPaused; }
    [[nodiscard]] bool audioSessionActive() const { return m_audioSessionActive; }

  private:
    std::unique_ptr<AQPlayer> m_player;
    // Set when an interruption paused a running queue, and cleared when the end of that
    // interruption resumes it.
    bool m_playbackWasInterrupted = false;
    // True only after a pause of a running queue. It decides whether playToggle resumes or stops.
    bool m_playbackWasPaused = false;
    // Follows the last successful setActive call, not the last request.
    bool m_audioSessionActive = false;
};
