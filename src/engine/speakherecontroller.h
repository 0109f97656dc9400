#pragma once

#include "engine/audiosessionlistener.h"

#include <QString>

#include <memory>

class AQPlayer;
class AQRecorder;
class SpeakHereController;

class SpeakHereControllerDelegate
{
  public:
    virtual ~SpeakHereControllerDelegate() = default;
    virtual void audioInputChanged(SpeakHereController*) {}
};

// The stage's one recorder and one player, kept consistent across audio interruptions and the
// appearance or loss of a microphone. Main thread only.
class SpeakHereController : public AudioSessionListenerDelegate
{
  public:
    SpeakHereController();
    ~SpeakHereController() override;
    SpeakHereController(const SpeakHereController&) = delete;
    SpeakHereController& operator=(const SpeakHereController&) = delete;

    [[nodiscard]] AQRecorder* recorder() { return m_recorder.get(); }
    [[nodiscard]] AQPlayer* player() { return m_player.get(); }

    // Toggles the recorder (a failed start leaves it off).
    void record();
    void stopRecord();
    // Toggles playback: a running player stops, a stopped one starts from the beginning.
    void play();
    void stopPlayQueue();
    // Points the player at the processed voice.
    void setupPlayerWithRecordBuffer();
    void setSilenceListeningTimeFromSettings();
    void setCorrectSessionType(bool force);
    void activateAudioSession(bool active);

    [[nodiscard]] bool audioInputAvailable() const { return m_audioInputAvailable; }
    [[nodiscard]] bool recordingWasInterrupted() const { return m_recordingWasInterrupted; }
    [[nodiscard]] bool playbackWasInterrupted() const { return m_playbackWasInterrupted; }
    void setDelegate(SpeakHereControllerDelegate* delegate) { m_delegate = delegate; }
    [[nodiscard]] SpeakHereControllerDelegate* delegate() const { return m_delegate; }

    void asInterruptionListener(int state) override;
    [[nodiscard]] static QString dataFilePath(const QString& name);

  private:
    void initAudio();
    void inputAvailabilityChanged(bool available);

    std::unique_ptr<AQRecorder> m_recorder;
    std::unique_ptr<AQPlayer> m_player;
    bool m_recordingWasInterrupted = false;
    bool m_playbackWasInterrupted = false;
    bool m_playbackWasPaused = false;
    bool m_audioInputAvailable = false;
    SpeakHereControllerDelegate* m_delegate = nullptr;
};
