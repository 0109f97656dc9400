/*
 * Plays sound files through one owned AQPlayer while holding the audio session, and keeps the
 * session's interruptions and its own paused, interrupted and active flags in step with that
 * player. Each file play stops and disposes the previous queue before creating a new one, and
 * every start first makes sure the session is active. Interruptions come in through
 * asInterruptionListener: a begin pauses a running queue, and a later end resumes it only if the
 * begin had paused it.
 */
#include "engine/aqsoundplayer.h"

#include "engine/aqplayer.h"
#include "platform/audio/audiosession.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notificationcenter.h"

AQSoundPlayer::AQSoundPlayer() : m_player(std::make_unique<AQPlayer>())
{
    // Not forced, so play-and-record is chosen only when a microphone is present; activating also
    // makes this object the session's delegate.
    AudioSessionListener::setCorrectSessionType(false);
    AudioSessionListener::fixAudioRouteIfNeeded();
    activateAudioSession(true);
}

AQSoundPlayer::~AQSoundPlayer()
{
    // The player goes first, so no queue is still playing when the session is deactivated.
    m_player.reset();
    if (m_audioSessionActive) {
        activateAudioSession(false);
    }
    // Clears the delegate here too when the session was never active, but leaves it alone if
    // another object has since taken it.
    if (AudioSessionListener::delegate() == this) {
        AudioSessionListener::setDelegate(nullptr);
    }
}

void AQSoundPlayer::playSoundFromFile(const QString& path, float volume)
{
    stopPlayQueue();
    m_player->DisposeQueue(true);
    // A file that cannot be opened leaves nothing queued, because the old queue was already
    // disposed.
    if (!m_player->CreateQueueForFile(path)) {
        return;
    }
    m_player->SetQueueVolume(volume);
    startPlayQueue(false);
}

void AQSoundPlayer::startPlayQueue(bool resume)
{
    // The session is activated lazily; if activation fails, the start is silently dropped.
    if (!m_audioSessionActive) {
        activateAudioSession(true);
        if (!m_audioSessionActive) {
            return;
        }
    }
    // Cleared before starting, so a failed resume still leaves the player counted as not paused.
    m_playbackWasPaused = false;
    if (!m_player->StartQueue(resume)) {
        platform::logError(QStringLiteral("ERROR STARTING AUDIO QUEUE!"));
        return;
    }
    // Posted only after a successful start.
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("playbackQueueResumed"),
                                                       std::any(this));
}

void AQSoundPlayer::stopPlayQueue()
{
    if (m_player->IsRunning()) {
        m_player->StopQueue();
    }
    m_player->DisposeQueue(true);
    m_playbackWasPaused = false;
}

void AQSoundPlayer::pausePlayQueue()
{
    if (m_player->IsRunning()) {
        m_player->PauseQueue();
        m_playbackWasPaused = true;
    }
}

void AQSoundPlayer::playToggle()
{
    // A running queue that is paused resumes, a running one that is not paused stops, and a queue
    // that is not running starts from the beginning.
    if (m_player->IsRunning()) {
        if (m_playbackWasPaused) {
            startPlayQueue(true);
        } else {
            stopPlayQueue();
        }
    } else {
        startPlayQueue(false);
    }
}

void AQSoundPlayer::setQueueVolume(float volume)
{
    m_player->SetQueueVolume(volume);
}

void AQSoundPlayer::activateAudioSession(bool active)
{
    AudioSessionListener::setDelegate(active ? this : nullptr);
    if (platform::AudioSession::shared().setActive(active)) {
        m_audioSessionActive = active;
        if (active) {
            platform::NotificationCenter::defaultCenter().post(
                QStringLiteral("AQInterruptionListenerChanged"), std::any(this));
        }
    } else {
        // A failure keeps the previous state: a failed activation leaves it false, and a failed
        // deactivation leaves it true.
        m_audioSessionActive = !active;
    }
}

void AQSoundPlayer::asInterruptionListener(int state)
{
    if (state == AudioSessionListener::kBeginInterruption) {
        if (m_player->IsRunning()) {
            m_player->PauseQueue();
            platform::NotificationCenter::defaultCenter().post(QStringLiteral("playbackQueueStopped"),
                                                               std::any(this));
            m_playbackWasInterrupted = true;
        }
        return;
    }
    // Any state other than a begin counts as an end. This path resumes directly, without checking
    // the session and without posting playbackQueueResumed.
    if (m_playbackWasInterrupted) {
        m_playbackWasInterrupted = false;
        if (!m_player->StartQueue(true)) {
            platform::logError(QStringLiteral("ERROR STARTING AUDIO QUEUE!"));
        }
    }
}
