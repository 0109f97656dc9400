// The listen-and-talk cycle of the main view controller: the recorder and the player are polled
// every 0.1 s on the main thread; the recorder's own thread only sets the flags read here.

#include "engine/aqplayer.h"
#include "engine/aqrecorder.h"
#include "engine/soundprocessing.h"
#include "platform/foundation/scheduler.h"
#include "platform/foundation/trace.h"
#include "platform/ui/application.h"
#include "stage/echopalviewcontroller.h"

#include <QLabel>

void EchopalViewController::record()
{
    if (m_animationsPaused || !m_audioController) {
        return;
    }
    AQRecorder* recorder = m_audioController->recorder();
    if (!recorder->IsRunning() && !m_audioController->audioInputAvailable()) {
        return;
    }
    m_audioController->record();
    setShouldListenFlag(
        !(m_currAnimation && m_currAnimation->hasSounds() && !m_currAnimation->animationPaused()));
    if (recorder->IsRunning()) {
        appLoop();
        checkIfDoneRecording();
    }
    updateStatus();
}

void EchopalViewController::checkIfDoneRecording()
{
    if (m_animationsPaused || !m_audioController) {
        return;
    }
    if (m_audioController->recordingWasInterrupted()) {
        performAfterDelay("checkIfDoneRecording", 0.1, [this] { checkIfDoneRecording(); });
        return;
    }
    AQRecorder* recorder = m_audioController->recorder();
    if (!recorder->IsRunning()) {
        updateStatus();
        return;
    }
    SoundProcessing* pipeline = recorder->soundProcessing();
    if (pipeline->speechStarted() && !pipeline->speechEnded() && m_currAnimation != m_listeningAnim.get() &&
        m_currAnimation != m_talkAnimation.get()) {
        playListenAnimation();
    }
    if (recorder->endHandled()) {
        if (playTalkAnimation()) {
            performAfterDelay("checkIfDonePlaying", 0.1, [this] { checkIfDonePlaying(); });
        } else {
            signalClearSoundProcessingBuffer();
            performAfterDelay("checkIfDoneRecording", 0.1, [this] { checkIfDoneRecording(); });
        }
    } else {
        performAfterDelay("checkIfDoneRecording", 0.1, [this] { checkIfDoneRecording(); });
    }
    updateStatus();
}

bool EchopalViewController::playListenAnimation()
{
    if (!m_listeningAnim || !canPlayAnimation(m_listeningAnim)) {
        return false;
    }
    playAnimation(m_listeningAnim);
    // Restart the screen saver's countdown: the user is talking to the program.
    platform::Application::shared().setIdleTimerDisabled(true);
    platform::Application::shared().setIdleTimerDisabled(false);
    return true;
}

bool EchopalViewController::playTalkAnimation()
{
    if (m_animationsPaused || !m_audioController) {
        return false;
    }
    stopPlayingAudio();
    if (!m_audioController->recorder()->IsRunning()) {
        return false;
    }
    // When the screen will not show the talk animation now, the utterance is dropped and the
    // microphone stays on; stopping it first and playing the voice anyway would leave the
    // anchor silent-mouthed and the stage deaf.
    if (!canPlayAnimation(m_talkAnimation)) {
        return false;
    }
    m_audioController->record();
    m_audioController->setupPlayerWithRecordBuffer();
    platform::Trace::event(QStringLiteral("sound"), QStringLiteral("voice"));
    playAnimation(m_talkAnimation);
    m_audioController->play();
    return true;
}

void EchopalViewController::checkIfDonePlaying()
{
    if (!m_audioController) {
        return;
    }
    AQPlayer* player = m_audioController->player();
    if (player->IsRunning() || player->startPending()) {
        performAfterDelay("checkIfDonePlaying", 0.1, [this] { checkIfDonePlaying(); });
        updateStatus();
        return;
    }
    const bool wasTalking = m_talkAnimation && m_currAnimation == m_talkAnimation.get();
    if (m_talkAnimation) {
        m_talkAnimation->setAnimationPaused(true);
    }
    resetIdleAnimationTimer(false);
    if (wasTalking && !characterTalkDidFinish()) {
        performAfterDelay("checkIfDonePlaying", 0.1, [this] { checkIfDonePlaying(); });
        return;
    }
    if (!m_audioController->recorder()->IsRunning()) {
        record();
    }
    updateStatus();
}

void EchopalViewController::setShouldListenFlag(bool flag)
{
    cancelPerform("resumeListeningFlag");
    m_shouldListenFlag = flag;
    if (flag) {
        performAfterDelay("resumeListeningFlag", 0.3, [this] { resumeListeningFlag(); });
        return;
    }
    if (m_audioController) {
        m_audioController->recorder()->setListeningPaused(true);
    }
    signalClearSoundProcessingBuffer();
}

void EchopalViewController::resumeListeningFlag()
{
    if (m_audioController && !m_animationsPaused) {
        m_audioController->recorder()->setListeningPaused(false);
    }
}

void EchopalViewController::signalClearSoundProcessingBuffer()
{
    if (!m_audioController) {
        return;
    }
    AQRecorder* recorder = m_audioController->recorder();
    recorder->soundProcessing()->setClearRequested(true);
    recorder->setEndHandled(false);
    recorder->soundProcessing()->setSpeechEnded(false);
}

void EchopalViewController::checkForListeningAnimationInteruption(const AnimationPtr& animation)
{
    if (!m_listeningAnim || m_currAnimation != m_listeningAnim.get()) {
        return;
    }
    // Only an interruption of the listening itself switches the microphone off for a while; a
    // blink while the anchor merely waits for speech must not.
    if (animation != m_listeningAnim && m_audioController && m_audioController->recorder()->IsRunning()) {
        record();
        performAfterDelay("startRecordingAfterInt", 2.0, [this] { startRecordingAfterInt(); });
    }
}

void EchopalViewController::startRecordingAfterInt()
{
    if (m_audioController && !m_audioController->recorder()->IsRunning() && !m_animationsPaused) {
        record();
    }
}

void EchopalViewController::stopPlayingAudio()
{
    if (!m_audioController) {
        return;
    }
    AQPlayer* player = m_audioController->player();
    if (player->IsRunning() || player->startPending()) {
        m_audioController->stopPlayQueue();
    }
}

void EchopalViewController::audioInputChanged(SpeakHereController* controller)
{
    if (m_animationsPaused || !controller) {
        return;
    }
    const bool recording = controller->recorder()->IsRunning();
    if (controller->audioInputAvailable()) {
        if (!recording && !controller->player()->IsRunning()) {
            record();
        }
    } else if (recording) {
        record();
    }
}

void EchopalViewController::play()
{
    if (m_audioController) {
        m_audioController->play();
    }
    updateStatus();
}

void EchopalViewController::setSoundMode(int mode)
{
    if (m_audioController) {
        m_audioController->recorder()->soundProcessing()->SetSoundMode(mode);
    }
}

void EchopalViewController::cancelRecordingLoop()
{
    cancelPerform("checkIfDoneRecording");
    cancelPerform("checkIfDonePlaying");
}

void EchopalViewController::startRecordingLoop()
{
    cancelRecordingLoop();
    checkIfDoneRecording();
}

void EchopalViewController::startAudioRecording()
{
    signalClearSoundProcessingBuffer();
    if (m_audioController && m_audioController->recorder()->IsRunning()) {
        startRecordingLoop();
    } else {
        record();
    }
}

void EchopalViewController::stopAudioRecording()
{
    cancelRecordingLoop();
    cancelPerform("startRecordingAfterInt");
    if (m_audioController && m_audioController->recorder()->IsRunning()) {
        m_audioController->record();
    }
}

bool EchopalViewController::didDetectTalk() const
{
    return m_audioController && m_audioController->recorder()->soundProcessing()->speechStarted();
}

void EchopalViewController::updateStatus()
{
    if (!m_lblStatus || !m_audioController) {
        return;
    }
    QString text;
    if (m_audioController->recorder()->IsRunning() && !m_audioController->recorder()->listeningPaused()) {
        text = QStringLiteral("Listening...");
    } else if (m_audioController->player()->IsRunning()) {
        text = QStringLiteral("Playing...");
    } else {
        text = QStringLiteral("...");
    }
    const SoundProcessing* pipeline = m_audioController->recorder()->soundProcessing();
    text += QStringLiteral(" (PD=%1,PS=%2)")
                .arg(pipeline->detectedPitch())
                .arg(double(pipeline->pitchSemiTones()), 0, 'f', 1);
    m_lblStatus->setText(text);
}
