#include "stage/listentalkcycle.h"

#include "engine/aqplayer.h"
#include "engine/aqrecorder.h"
#include "engine/soundanimation.h"
#include "engine/soundprocessing.h"
#include "engine/talkanimation.h"
#include "platform/foundation/scheduler.h"
#include "platform/foundation/trace.h"
#include "platform/ui/application.h"
#include "recording/animrecording.h"

#include <mutex>

ListenTalkCycle::ListenTalkCycle(ListenTalkStage& stage)
    : m_stage(stage), m_audio(std::make_unique<SpeakHereController>())
{
    m_audio->setDelegate(this);
}

ListenTalkCycle::~ListenTalkCycle()
{
    platform::Scheduler::shared().cancelAll(this);
    m_audio->setDelegate(nullptr);
}

void ListenTalkCycle::after(const char* name, double delay, std::function<void()> fn)
{
    platform::Scheduler::shared().after(delay, this, std::move(fn), QString::fromLatin1(name));
}

void ListenTalkCycle::cancel(const char* name)
{
    platform::Scheduler::shared().cancel(this, QString::fromLatin1(name));
}

void ListenTalkCycle::cancelPending()
{
    platform::Scheduler::shared().cancelAll(this);
}

// --- the cycle ---

void ListenTalkCycle::record()
{
    if (m_stage.cycleStagePaused()) {
        return;
    }
    AQRecorder* recorder = m_audio->recorder();
    // Without a microphone there is no recorder to start, but the stage's permission to listen
    // still follows what plays, as it would with one: the microphone's return then starts the
    // recorder into the listening the stage would have had all along.
    const bool toggles = recorder->IsRunning() || m_audio->audioInputAvailable();
    if (toggles) {
        m_audio->record();
    }
    // As when an animation starts: one that may be listened through (its sound alone pauses the
    // listening, while it plays) does not deafen the stage for all of its length, here when the
    // recorder comes on at the turn's pass while the other anchor's reaction plays.
    const SoundAnimation* current = m_stage.cycleCurrentAnimation();
    setShouldListenFlag(
        !(current && current->hasSounds() && !current->animationPaused() && !current->canListen()));
    if (!toggles) {
        m_stage.cycleStatusChanged();
        return;
    }
    if (recorder->IsRunning()) {
        // Listening again: whatever asked for a microphone has its answer.
        m_microphoneAlert.close();
        m_stage.cycleIdleLoop();
        checkIfDoneRecording();
    }
    m_stage.cycleStatusChanged();
}

void ListenTalkCycle::checkIfDoneRecording()
{
    if (m_stage.cycleStagePaused()) {
        return;
    }
    if (m_audio->recordingWasInterrupted()) {
        after(kCheckIfDoneRecording, kPollInterval, [this] { checkIfDoneRecording(); });
        return;
    }
    AQRecorder* recorder = m_audio->recorder();
    if (!recorder->IsRunning()) {
        m_stage.cycleStatusChanged();
        return;
    }
    SoundProcessing* pipeline = recorder->soundProcessing();
    if (pipeline->speechStarted() && !pipeline->speechEnded() && !listening() &&
        m_stage.cycleCurrentAnimation() != m_stage.cycleTalkAnimation().get()) {
        playListenAnimation();
    }
    if (recorder->endHandled()) {
        AnimRecording::sharedRecording()->markListeningStop();
        if (playTalkAnimation()) {
            after(kCheckIfDonePlaying, kPollInterval, [this] { checkIfDonePlaying(); });
        } else {
            signalClearSoundProcessingBuffer();
            after(kCheckIfDoneRecording, kPollInterval, [this] { checkIfDoneRecording(); });
        }
    } else {
        after(kCheckIfDoneRecording, kPollInterval, [this] { checkIfDoneRecording(); });
    }
    m_stage.cycleStatusChanged();
}

bool ListenTalkCycle::playListenAnimation()
{
    const AnimationPtr& listening = m_stage.cycleListeningAnimation();
    if (!listening || !m_stage.cycleCanPlay(listening)) {
        return false;
    }
    m_stage.cyclePlay(listening);
    // The time spent listening is cut from a recorded show.
    AnimRecording::sharedRecording()->markListeningStart();
    // Restart the screen saver's countdown: the user is talking to the program.
    platform::Application::shared().setIdleTimerDisabled(true);
    platform::Application::shared().setIdleTimerDisabled(false);
    return true;
}

bool ListenTalkCycle::playTalkAnimation()
{
    if (m_stage.cycleStagePaused()) {
        return false;
    }
    if (!m_audio->recorder()->IsRunning()) {
        stopPlayingAudio();
        return false;
    }
    // When the screen will not show the talk animation now, the utterance is dropped and
    // everything else goes on as it was: the microphone stays on and the sound that plays is
    // not cut off for a talk that will not come.
    if (!m_stage.cycleCanPlay(m_stage.cycleTalkAnimation())) {
        return false;
    }
    stopPlayingAudio();
    m_audio->record();
    m_audio->setupPlayerWithRecordBuffer();
    platform::Trace::event(QStringLiteral("sound"), QStringLiteral("voice"));
    m_stage.cyclePlay(m_stage.cycleTalkAnimation());
    m_audio->play();
    return true;
}

void ListenTalkCycle::checkIfDonePlaying()
{
    AQPlayer* player = m_audio->player();
    if (player->IsRunning() || player->startPending()) {
        after(kCheckIfDonePlaying, kPollInterval, [this] { checkIfDonePlaying(); });
        m_stage.cycleStatusChanged();
        return;
    }
    const AnimationPtr& talk = m_stage.cycleTalkAnimation();
    const bool wasTalking = talk && m_stage.cycleCurrentAnimation() == talk.get();
    if (talk) {
        talk->setAnimationPaused(true);
    }
    m_stage.cycleRestartIdleInterval();
    if (wasTalking && !m_stage.cycleTalkDidFinish()) {
        after(kCheckIfDonePlaying, kPollInterval, [this] { checkIfDonePlaying(); });
        return;
    }
    if (!m_audio->recorder()->IsRunning()) {
        record();
    }
    m_stage.cycleStatusChanged();
}

void ListenTalkCycle::setShouldListenFlag(bool flag)
{
    cancel(kResumeListeningFlag);
    m_shouldListenFlag = flag;
    if (flag) {
        after(kResumeListeningFlag, kListenResumeDelay, [this] { resumeListeningFlag(); });
        return;
    }
    m_audio->recorder()->setListeningPaused(true);
    signalClearSoundProcessingBuffer();
}

void ListenTalkCycle::resumeListeningFlag()
{
    if (!m_stage.cycleStagePaused()) {
        m_audio->recorder()->setListeningPaused(false);
    }
}

void ListenTalkCycle::signalClearSoundProcessingBuffer()
{
    AQRecorder* recorder = m_audio->recorder();
    recorder->soundProcessing()->setClearRequested(true);
    recorder->setEndHandled(false);
    recorder->soundProcessing()->setSpeechEnded(false);
}

bool ListenTalkCycle::listening() const
{
    // A listening animation left current but paused (the microphone went away while the anchor
    // listened, the stage was covered) is over: the anchor no longer listens to anybody.
    const AnimationPtr& listening = m_stage.cycleListeningAnimation();
    return listening && m_stage.cycleCurrentAnimation() == listening.get() && !listening->animationPaused();
}

void ListenTalkCycle::checkForListeningAnimationInteruption(const AnimationPtr& animation)
{
    if (!listening()) {
        return;
    }
    AnimRecording::sharedRecording()->markListeningStop();
    // Only an interruption of the listening itself switches the microphone off for a while; a
    // blink while the anchor merely waits for speech must not, nor one after a listening that
    // is already over (it would stop the recorder that the microphone's return has just started).
    if (animation != m_stage.cycleListeningAnimation() && m_audio->recorder()->IsRunning()) {
        record();
        after(kStartRecordingAfterInt, kRestartAfterInterruption, [this] { startRecordingAfterInt(); });
    }
}

void ListenTalkCycle::startRecordingAfterInt()
{
    if (!m_audio->recorder()->IsRunning() && !m_stage.cycleStagePaused()) {
        record();
    }
}

void ListenTalkCycle::stopPlayingAudio()
{
    AQPlayer* player = m_audio->player();
    if (player->IsRunning() || player->startPending()) {
        m_audio->stopPlayQueue();
        // Sound queued beyond what was heard by now does not belong to a recorded show.
        AnimRecording::sharedRecording()->clearAudioBufferFromRecordingTime(false);
    }
}

void ListenTalkCycle::audioInputChanged(SpeakHereController* controller)
{
    if (!controller) {
        return;
    }
    if (!controller->audioInputAvailable()) {
        inputLost();
        return;
    }
    inputBack();
}

void ListenTalkCycle::inputBack()
{
    // What the alert asked for has been done, whatever the stage does meanwhile.
    m_microphoneAlert.close();
    AQRecorder* recorder = m_audio->recorder();
    if (m_stage.cycleStagePaused() || recorder->IsRunning() || !m_audio->audioInputAvailable()) {
        return;
    }
    // While an anchor repeats a voice, for a while after a touch cut a listening short, and
    // through an audio interruption, the recorder is off with a microphone too; the end of each
    // starts it.
    auto& scheduler = platform::Scheduler::shared();
    if (scheduler.hasPending(this, QString::fromLatin1(kCheckIfDonePlaying)) ||
        scheduler.hasPending(this, QString::fromLatin1(kStartRecordingAfterInt)) ||
        m_audio->recordingWasInterrupted()) {
        return;
    }
    // Whatever plays, the permission to listen went on as it would have with the microphone
    // there (see record()): it is the recorder alone that comes back, so that a sentence said at
    // the return is heard from its first buffer wherever the stage would have heard it.
    m_audio->record();
    if (recorder->IsRunning()) {
        checkIfDoneRecording();
    }
    m_stage.cycleStatusChanged();
}

void ListenTalkCycle::inputLost()
{
    // The user is told, as at a start without one, instead of talking to a stage that cannot
    // hear.
    showMicrophoneAlert();
    AQRecorder* recorder = m_audio->recorder();
    if (!recorder->IsRunning()) {
        return;
    }
    // A sound server may carry on the stream from whatever source it still has (the speaker's
    // monitor: the anchors' own voices), so the recorder stops now, and what it heard of an
    // utterance goes with it.
    cancel(kCheckIfDoneRecording);
    cancel(kStartRecordingAfterInt);
    const AnimationPtr& listening = m_stage.cycleListeningAnimation();
    if (listening && m_stage.cycleCurrentAnimation() == listening.get()) {
        AnimRecording::sharedRecording()->markListeningStop();
        listening->setAnimationPaused(true);
        m_stage.cycleRestartIdleInterval();
    }
    m_audio->stopRecord();
    // Dropped now, not at the recorder's next start: a show stopped meanwhile would otherwise
    // complete the utterance into a talk that the stage never had.
    SoundProcessing* pipeline = recorder->soundProcessing();
    {
        std::scoped_lock lock(pipeline->feedMutex());
        pipeline->ClearBuffer();
    }
    m_stage.cycleStatusChanged();
}

void ListenTalkCycle::showMicrophoneAlert()
{
    m_microphoneAlert.show();
}

void ListenTalkCycle::play()
{
    m_audio->play();
    m_stage.cycleStatusChanged();
}

void ListenTalkCycle::setSoundMode(VoiceMode mode)
{
    m_audio->recorder()->soundProcessing()->SetSoundMode(int(mode));
}

void ListenTalkCycle::cancelRecordingLoop()
{
    cancel(kCheckIfDoneRecording);
    cancel(kCheckIfDonePlaying);
}

void ListenTalkCycle::startRecordingLoop()
{
    cancelRecordingLoop();
    checkIfDoneRecording();
}

void ListenTalkCycle::startAudioRecording()
{
    signalClearSoundProcessingBuffer();
    if (m_audio->recorder()->IsRunning()) {
        startRecordingLoop();
    } else {
        record();
    }
}

void ListenTalkCycle::stopAudioRecording()
{
    cancelRecordingLoop();
    cancel(kStartRecordingAfterInt);
    stopRecorder();
}

bool ListenTalkCycle::didDetectTalk() const
{
    return m_audio->recorder()->soundProcessing()->speechStarted();
}

// --- the stage's own sounds ---

void ListenTalkCycle::playSoundFile(const QString& path)
{
    AQPlayer* player = m_audio->player();
    if (player->IsRunning()) {
        play();
    }
    player->DisposeQueue(true);
    if (!player->CreateQueueForFile(path)) {
        return;
    }
    play();
}

void ListenTalkCycle::setListenDuringPlayback(bool listen)
{
    m_audio->player()->setListenDuringPlayback(listen);
}

bool ListenTalkCycle::playRecordedShow(const RecordingSeam* recording)
{
    AQPlayer* player = m_audio->player();
    player->DisposeQueue(true);
    if (!player->CreateQueueForAnimRecordingBuffer(recording, m_audio->recorder()->format())) {
        return false;
    }
    play();
    return player->WasQueueStarted();
}

void ListenTalkCycle::holdSoundLoop()
{
    m_audio->player()->setLooping(true);
    m_audio->player()->setReenterLoop(true);
}

void ListenTalkCycle::releaseSoundLoop()
{
    m_audio->player()->setLooping(false);
}

void ListenTalkCycle::setVoiceTalkAnimation(TalkAnimation* animation)
{
    m_audio->recorder()->soundProcessing()->setTalkAnimation(animation);
}

void ListenTalkCycle::feedMouthLevelsToTalkAnimation(bool feed)
{
    if (!feed) {
        m_audio->recorder()->soundProcessing()->setMouthLevelsHandler({});
        return;
    }
    // Called on the recorder's thread: the pipeline hands each utterance's mouth levels to
    // whichever talk animation it holds at the time.
    SoundProcessing* pipeline = m_audio->recorder()->soundProcessing();
    pipeline->setMouthLevelsHandler([pipeline](const int* levels, int count, int repeatAtEnd) {
        if (TalkAnimation* talk = pipeline->talkAnimation()) {
            talk->setAudioChunks(levels, count, repeatAtEnd);
        }
    });
}

// --- state ---

bool ListenTalkCycle::recorderRunning() const
{
    return m_audio->recorder()->IsRunning();
}

bool ListenTalkCycle::listeningPaused() const
{
    return m_audio->recorder()->listeningPaused();
}

bool ListenTalkCycle::playerRunning() const
{
    return m_audio->player()->IsRunning();
}

bool ListenTalkCycle::playerStartPending() const
{
    return m_audio->player()->startPending();
}

bool ListenTalkCycle::playerLooping() const
{
    return m_audio->player()->looping();
}

bool ListenTalkCycle::audioInputAvailable() const
{
    return m_audio->audioInputAvailable();
}

VoiceMode ListenTalkCycle::soundMode() const
{
    return VoiceMode(m_audio->recorder()->soundProcessing()->soundMode());
}

TalkAnimation* ListenTalkCycle::voiceTalkAnimation() const
{
    return m_audio->recorder()->soundProcessing()->talkAnimation();
}

QString ListenTalkCycle::statusText() const
{
    QString text;
    if (recorderRunning() && !listeningPaused()) {
        text = QStringLiteral("Listening...");
    } else if (playerRunning()) {
        text = QStringLiteral("Playing...");
    } else {
        text = QStringLiteral("...");
    }
    const SoundProcessing* pipeline = m_audio->recorder()->soundProcessing();
    text += QStringLiteral(" (PD=%1,PS=%2)")
                .arg(pipeline->detectedPitch())
                .arg(double(pipeline->pitchSemiTones()), 0, 'f', 1);
    return text;
}

SoundProcessing* ListenTalkCycle::voicePipeline() const
{
    return m_audio->recorder()->soundProcessing();
}

// --- the audio session ---

void ListenTalkCycle::stopRecorder()
{
    if (m_audio->recorder()->IsRunning()) {
        m_audio->record();
    }
}

void ListenTalkCycle::activateAudioSession(bool active)
{
    m_audio->activateAudioSession(active);
}

void ListenTalkCycle::setCorrectSessionType(bool force)
{
    m_audio->setCorrectSessionType(force);
}
