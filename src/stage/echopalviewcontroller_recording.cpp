// Recording the show from the stage: the start and the stop with the character hooks, the stop
// that completes an utterance in progress, and the replay. The recording itself is the shared
// AnimRecording; the record button with its blink and countdown is the stage's RecordingControls.

#include "ksx/ksxanalitics.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/mainthread.h"
#include "platform/foundation/trace.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/imagebutton.h"
#include "platform/ui/imageview.h"
#include "recording/animrecording.h"
#include "recording/recordinganimation.h"
#include "stage/echopalviewcontroller.h"

namespace {

// Every call reaches the process-wide shared AnimRecording, so the controller keeps no recording
// state of its own. isRecording and the stop and replay paths all read the same object.
AnimRecording* recording()
{
    return AnimRecording::sharedRecording();
}

} // namespace

bool EchopalViewController::isRecording() const
{
    return recording()->isRecording();
}

// One button has three meanings. A running replay takes priority and is stopped. Otherwise the
// press stops a running recording or starts a new one.
void EchopalViewController::toggleRecording()
{
    if (m_isAnimationsReplayInProgress) {
        stopAnimationReplay();
    } else if (isRecording()) {
        stopAnimationRecording();
    } else {
        startAnimationRecording();
    }
}

// The order matters. The blink starts first. markListeningStart can only run after startRecording,
// so the mark falls inside the new recording. The countdown timer starts last, after the character
// hooks.
void EchopalViewController::startAnimationRecording()
{
    m_recordingControls->startBlink();
    recording()->startRecording();
    // m_currAnimation is a raw pointer, so it is compared with the address held by
    // m_listeningAnim.
    if (m_currAnimation && m_listeningAnim && m_currAnimation == m_listeningAnim.get()) {
        // The listening already in progress is cut from the show.
        recording()->markListeningStart();
    }
    platform::Trace::event(QStringLiteral("recording-start"), QString());
    startCharacterAnimationRecording();
    m_recordingControls->startTimer();
}

void EchopalViewController::stopAnimationRecording(bool showMenu, bool stopAudio)
{
    m_recordingControls->stopTimer();
    // The current animation is read before pauseAnimations runs, and that earlier value is what
    // the buffered processing receives.
    SoundAnimation* noted = m_currAnimation;
    AnimRecording* rec = recording();
    // markRecordingStop is called even when no recording is running. Only the processing, the stop
    // and the trace inside the if depend on isRecording.
    rec->markRecordingStop();
    pauseAnimations(stopAudio);
    if (rec->isRecording()) {
        // The buffered animation is processed while the recording still reports itself running,
        // before stopRecording ends it.
        processBufferedAnimationRecording(noted);
        rec->stopRecording();
        platform::Trace::event(QStringLiteral("recording-stop"), QString::number(rec->imagePaths().size()));
    }
    const double t = rec->recordingTime();
    if (t > 0) {
        // The length is reported in five-second buckets. For example, t = 12.7 gives int 12, 12 /
        // 5 = 2, times 5 = 10, so the bucket is "10-15". t = 4.9 gives "0-5". Nothing is sent when
        // t is 0 or less.
        const int from = int(t) / 5 * 5;
        KsxAnalitics::event(QStringLiteral("VideoRecording"),
                            {{QStringLiteral("duration"), QStringLiteral("%1-%2").arg(from).arg(from + 5)}});
    }
    stopCharacterAnimationRecording();
    if (showMenu) {
        showActionSheet();
    }
    setRecButtonImage(1, false);
}

// This is the quiet stop: no action sheet and no audio stop. It does nothing when no recording is
// running.
void EchopalViewController::stopRecording()
{
    if (isRecording()) {
        stopAnimationRecording(false, false);
    }
}

// The voice pipeline is passed as nullptr while the listen-talk cycle does not exist yet.
void EchopalViewController::processBufferedAnimationRecording(SoundAnimation* animation)
{
    RecordingControls::processBufferedAnimationRecording(
        animation, m_listeningAnim.get(), m_talkAnimation.get(),
        m_listenTalk ? m_listenTalk->voicePipeline() : nullptr);
}

// --- the replay ---

void EchopalViewController::startAnimationReplay()
{
    hideControls();
    if (platform::ImageButton* button = m_recordingControls->button()) {
        // The record button moves to the top-left corner as a 120-point square on tablets or a
        // 60-point square on phones, so it can stop the replay.
        const int side = platform::Device::isTablet() ? 120 : 60;
        button->setGeometry(0, 0, side, side);
        button->show();
    }
    AnimRecording* rec = recording();
    // A recording still running is ended directly. Unlike stopAnimationRecording, this skips the
    // buffered processing, the analytics and the character hooks.
    if (rec->isRecording()) {
        rec->stopRecording();
    }
    pauseAnimations();
    if (m_talkAnimation) {
        m_talkAnimation->setAnimationPaused(true);
    }
    // The replay animation is created and retained only once and then reused by every later replay
    // of the shared recording.
    if (!m_recAnimation) {
        m_recAnimation = std::make_shared<RecordingAnimation>(rec);
        m_recAnimation->setDelegate(this);
        retainAnimation(m_recAnimation);
    }
    playAnimation(m_recAnimation);
    // Sync waiting is switched on after playAnimation. If no cycle exists, or playRecordedShow
    // returns false, the sync is started at the current clock time.
    m_recAnimation->setWaitingForSoundSync(true);
    if (!m_listenTalk || !m_listenTalk->playRecordedShow(rec)) {
        // Without a speaker the pictures play on their own rather than wait for ever.
        m_recAnimation->doSoundSyncWithTimeInterval(platform::Clock::shared().now());
    }
    setRecButtonImage(3, false);
    platform::Application::shared().setIdleTimerDisabled(true);
    // The flag is set last. toggleRecording reads it to send the next button press to
    // stopAnimationReplay.
    m_isAnimationsReplayInProgress = true;
}

void EchopalViewController::stopAnimationReplay()
{
    // The cast yields null when there is no replay animation, and then no layer views are hidden.
    if (auto* replay = dynamic_cast<RecordingAnimation*>(m_recAnimation.get())) {
        replay->hideAllLayerViews();
    }
    positionRecordAndAboutButton();
    showControls();
    showActionSheet();
    setRecButtonImage(1, false);
    platform::Application::shared().setIdleTimerDisabled(false);
    m_isAnimationsReplayInProgress = false;
}

void EchopalViewController::showActionSheetIpadOnMainThread()
{
    // The QPointer becomes null if the controller is destroyed before the posted task runs, and
    // then the task does nothing.
    platform::MainThread::post([self = QPointer<EchopalViewController>(this)] {
        if (self) {
            self->showActionSheet();
        }
    });
}
