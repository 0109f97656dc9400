/*
 * Owns the stage's recorder and player and wires the shared audio session's interruption,
 * route-change and input-availability callbacks to them. initAudio creates the recorder first,
 * because the player is handed a raw pointer to it and the silence setting is written into its
 * sound processing. An interruption's begin stops whatever runs; its end restarts only a recording
 * that was interrupted. The destructor unhooks the delegate and the session handlers before
 * releasing the player, then the recorder.
 */
#include "engine/speakherecontroller.h"

#include "engine/aqplayer.h"
#include "engine/aqrecorder.h"
#include "engine/soundprocessing.h"
#include "platform/audio/audiosession.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notificationcenter.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/userdefaults.h"

SpeakHereController::SpeakHereController()
{
    initAudio();
}

SpeakHereController::~SpeakHereController()
{
    // Clears the delegate only while it still points here, so a delegate registered by another
    // object is left in place.
    if (AudioSessionListener::delegate() == this) {
        AudioSessionListener::setDelegate(nullptr);
    }
    auto& session = platform::AudioSession::shared();
    // The input handler captures this, so every handler is emptied before the members go away.
    session.setInputAvailabilityHandler({});
    session.setRouteChangeHandler({});
    session.setInterruptionHandler({});
    // The player goes first because it holds a raw pointer to the recorder.
    m_player.reset();
    m_recorder.reset();
}

void SpeakHereController::initAudio()
{
    m_recorder = std::make_unique<AQRecorder>();
    m_player = std::make_unique<AQPlayer>();
    m_player->setRecorder(m_recorder.get());
    // Needs m_recorder, so it must follow the recorder's creation.
    setSilenceListeningTimeFromSettings();

    auto& session = platform::AudioSession::shared();
    session.setInterruptionHandler([](platform::AudioSession::Interruption state) {
        AudioSessionListener::callDelegate(state == platform::AudioSession::Interruption::Begin
                                               ? AudioSessionListener::kBeginInterruption
                                               : AudioSessionListener::kEndInterruption);
    });
    // Also activates the session and registers this controller as the listener's delegate.
    setCorrectSessionType(false);
    AudioSessionListener::fixAudioRouteIfNeeded();
    session.setRouteChangeHandler([] { AudioSessionListener::fixAudioRouteIfNeeded(); });
    // Read once here; from now on the handler installed next keeps the flag current.
    m_audioInputAvailable = session.hasInput();
    session.setInputAvailabilityHandler([this](bool available) { inputAvailabilityChanged(available); });
    activateAudioSession(true);
    m_playbackWasInterrupted = false;
    m_playbackWasPaused = false;
}

void SpeakHereController::inputAvailabilityChanged(bool available)
{
    m_audioInputAvailable = available;
    setCorrectSessionType(false);
    if (m_delegate) {
        m_delegate->audioInputChanged(this);
    }
}

void SpeakHereController::record()
{
    if (m_recorder->IsRunning()) {
        stopRecord();
        return;
    }
    // Reached only when the recorder is stopped; a call while it runs stops it instead.
    if (!m_recorder->StartRecord(dataFilePath(QStringLiteral("recordedFile.caf")))) {
        platform::logError(QStringLiteral("The recorder did not start"));
    }
}

void SpeakHereController::stopRecord()
{
    m_recorder->StopRecord();
}

void SpeakHereController::play()
{
    if (m_player->IsRunning()) {
        stopPlayQueue();
        return;
    }
    activateAudioSession(true);
    if (!m_player->StartQueue(false)) {
        platform::logError(QStringLiteral("ERROR STARTING AUDIO QUEUE!"));
        return;
    }
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("playbackQueueResumed"),
                                                       std::any(this));
}

void SpeakHereController::stopPlayQueue()
{
    if (m_player->IsRunning()) {
        m_player->StopQueue();
    }
    // Disposes even when the queue was not running, so a queue built by
    // setupPlayerWithRecordBuffer is released too.
    m_player->DisposeQueue(true);
}

void SpeakHereController::setupPlayerWithRecordBuffer()
{
    // The old queue is disposed before the new one is built from the recorder's processed voice
    // and format.
    m_player->DisposeQueue(true);
    if (!m_player->CreateQueueForSoundProcessingBuffer(m_recorder->soundProcessing(), m_recorder->format())) {
        platform::logError(QStringLiteral("Error: the voice could not be set up for playback"));
    }
}

void SpeakHereController::setSilenceListeningTimeFromSettings()
{
    const bool longer =
        platform::UserDefaults::standard().boolForKey(QStringLiteral("longer_silence_listen"));
    // The stored boolean becomes 1 (longer) or 0.
    m_recorder->soundProcessing()->SetSilenceListeningTime(longer ? 1 : 0);
}

void SpeakHereController::setCorrectSessionType(bool force)
{
    AudioSessionListener::setCorrectSessionType(force);
    activateAudioSession(true);
}

void SpeakHereController::activateAudioSession(bool active)
{
    // Deactivating also removes this controller as the listener's delegate.
    AudioSessionListener::setDelegate(active ? this : nullptr);
    if (!platform::AudioSession::shared().setActive(active)) {
        platform::logError(QStringLiteral("ERROR ACTIVATING AUDIO SESSION!"));
    }
}

void SpeakHereController::asInterruptionListener(int state)
{
    // On a begin, a running recording is stopped and flagged for restart; running playback is
    // disposed rather than paused, and observers are told.
    if (state == AudioSessionListener::kBeginInterruption) {
        if (m_recorder->IsRunning()) {
            m_recordingWasInterrupted = true;
            stopRecord();
        }
        if (m_player->IsRunning()) {
            m_player->DisposeQueue(true);
            platform::NotificationCenter::defaultCenter().post(QStringLiteral("playbackQueueStopped"),
                                                               std::any(this));
            m_playbackWasInterrupted = true;
        }
        return;
    }
    // Only recording is resumed. Playback's flag is cleared without restarting it, because its
    // queue was disposed.
    if (m_recordingWasInterrupted) {
        // The stage may have started the recorder again meanwhile; toggling would stop it.
        if (!m_recorder->IsRunning()) {
            record();
        }
        m_recordingWasInterrupted = false;
    }
    m_playbackWasInterrupted = false;
}

QString SpeakHereController::dataFilePath(const QString& name)
{
    // Resolves the name inside the platform's Documents folder.
    return platform::Paths::documentsPath(name);
}
