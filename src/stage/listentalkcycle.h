#pragma once

#include "engine/speakherecontroller.h"
#include "stage/microphonealert.h"

#include <QString>

#include <functional>
#include <memory>

class RecordingSeam;
class SoundAnimation;
class SoundProcessing;
class TalkAnimation;

// The voice the pipeline gives the utterances it hears: the first anchor's (higher and faster)
// or the second's (lower and slower).
enum class VoiceMode : int {
    FirstAnchor = 0,
    SecondAnchor = 1,
};

// What the listen-and-talk cycle needs from the screen it runs on: the stage's state and the
// few stage operations the cycle starts.
class ListenTalkStage
{
  public:
    using AnimationPtr = std::shared_ptr<SoundAnimation>;

    virtual ~ListenTalkStage() = default;
    [[nodiscard]] virtual bool cycleStagePaused() const = 0;
    [[nodiscard]] virtual SoundAnimation* cycleCurrentAnimation() const = 0;
    [[nodiscard]] virtual const AnimationPtr& cycleListeningAnimation() const = 0;
    [[nodiscard]] virtual const AnimationPtr& cycleTalkAnimation() const = 0;
    [[nodiscard]] virtual bool cycleCanPlay(const AnimationPtr& animation) = 0;
    virtual void cyclePlay(const AnimationPtr& animation) = 0;
    // The stage's idle loop, run when the recorder comes on.
    virtual void cycleIdleLoop() = 0;
    virtual void cycleRestartIdleInterval() = 0;
    // The screen's reaction once the voice has played: false asks again 0.1 s later.
    [[nodiscard]] virtual bool cycleTalkDidFinish() = 0;
    virtual void cycleStatusChanged() = 0;
};

// The microphone turned into the character's speech. Owns the audio chain (recorder with its
// voice pipeline, player) and polls it every 0.1 s on the main thread: speech heard starts the
// listening animation, a complete utterance stops the recorder and plays the processed voice with
// the talk animation, and once the voice has played out the screen reacts and the recorder
// starts again. Around that loop it decides when listening is allowed. The recorder's own thread
// only sets the flags read here. Main thread only.
class ListenTalkCycle : public SpeakHereControllerDelegate
{
  public:
    using AnimationPtr = ListenTalkStage::AnimationPtr;

    // Delayed calls of the cycle, by name, so that one of them can be cancelled.
    static constexpr const char* kCheckIfDoneRecording = "checkIfDoneRecording";
    static constexpr const char* kCheckIfDonePlaying = "checkIfDonePlaying";
    static constexpr const char* kResumeListeningFlag = "resumeListeningFlag";
    static constexpr const char* kStartRecordingAfterInt = "startRecordingAfterInt";
    // A poll's period: one recorder buffer.
    static constexpr double kPollInterval = 0.1;
    // Listening comes back this long after it is allowed again.
    static constexpr double kListenResumeDelay = 0.3;
    // The microphone stays off this long after an animation interrupted the listening.
    static constexpr double kRestartAfterInterruption = 2.0;

    explicit ListenTalkCycle(ListenTalkStage& stage);
    ~ListenTalkCycle() override;
    ListenTalkCycle(const ListenTalkCycle&) = delete;
    ListenTalkCycle& operator=(const ListenTalkCycle&) = delete;

    // The cycle.
    void record();
    void checkIfDoneRecording();
    void checkIfDonePlaying();
    bool playListenAnimation();
    bool playTalkAnimation();
    void setShouldListenFlag(bool flag);
    void resumeListeningFlag();
    void signalClearSoundProcessingBuffer();
    void checkForListeningAnimationInteruption(const AnimationPtr& animation);
    void startRecordingAfterInt();
    void stopPlayingAudio();
    // A microphone that comes back takes the plug-in alert down and is listened to as it would
    // have been had it never gone; one that goes away stops the recorder and brings up the alert.
    void audioInputChanged(SpeakHereController* controller) override;
    // The alert that asks for a microphone, at a start without one and when it goes away; never
    // a second one while it is up.
    void showMicrophoneAlert();
    void play();
    void setSoundMode(VoiceMode mode);
    void cancelRecordingLoop();
    void startRecordingLoop();
    void startAudioRecording();
    void stopAudioRecording();
    [[nodiscard]] bool didDetectTalk() const;
    [[nodiscard]] bool shouldListenFlag() const { return m_shouldListenFlag; }
    // Every pending delayed call of the cycle goes (the stage pauses).
    void cancelPending();

    // The stage's own sounds on the same player.
    // Replaces whatever plays with the sound file at `path` (nothing plays when it cannot be read).
    void playSoundFile(const QString& path);
    void setListenDuringPlayback(bool listen);
    // Plays a recorded show's soundtrack from its start (the replay's clock waits for it); false
    // when the player could not start.
    bool playRecordedShow(const RecordingSeam* recording);
    // A held sound: its loop plays on while held, and a press during the release fade takes it
    // back into the loop; releasing lets it play out.
    void holdSoundLoop();
    void releaseSoundLoop();

    // The voice pipeline hands each utterance's mouth levels, on the recorder's thread, to the
    // talk animation set here while feeding is on.
    void setVoiceTalkAnimation(TalkAnimation* animation);
    void feedMouthLevelsToTalkAnimation(bool feed);

    // The audio chain's state, as the stage asks it.
    [[nodiscard]] bool recorderRunning() const;
    [[nodiscard]] bool listeningPaused() const;
    [[nodiscard]] bool playerRunning() const;
    [[nodiscard]] bool playerStartPending() const;
    [[nodiscard]] bool playerLooping() const;
    [[nodiscard]] bool audioInputAvailable() const;
    [[nodiscard]] VoiceMode soundMode() const;
    [[nodiscard]] TalkAnimation* voiceTalkAnimation() const;
    // The recorder's voice pipeline, for completing a recorded utterance while the recorder is off.
    [[nodiscard]] SoundProcessing* voicePipeline() const;
    [[nodiscard]] QString statusText() const;

    // The audio session around the stage's pauses.
    void stopRecorder();
    void activateAudioSession(bool active);
    void setCorrectSessionType(bool force);

  private:
    // The anchor listens now: its listening animation is current and playing.
    [[nodiscard]] bool listening() const;
    void inputLost();
    // A microphone that is back: the alert goes, and the recorder starts unless the stage would
    // have it off with a microphone too.
    void inputBack();
    void after(const char* name, double delay, std::function<void()> fn);
    void cancel(const char* name);

    ListenTalkStage& m_stage;
    std::unique_ptr<SpeakHereController> m_audio;
    bool m_shouldListenFlag = false;
    MicrophoneAlert m_microphoneAlert;
};
