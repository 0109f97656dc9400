/*
 * Keeps one shared listener whose only state is the current delegate, and gives static helpers for
 * the session's category, route and volume. Interruptions reach the delegate through callDelegate,
 * which does nothing while no delegate is set.
 */
#include "engine/audiosessionlistener.h"

#include "platform/audio/audiosession.h"
#include "platform/foundation/log.h"
#include "platform/foundation/sharedinstance.h"

AudioSessionListener& AudioSessionListener::sharedListener()
{
    return platform::SharedInstance<AudioSessionListener>::orDefault();
}

void AudioSessionListener::setDelegate(AudioSessionListenerDelegate* delegate)
{
    sharedListener().m_delegate = delegate;
}

AudioSessionListenerDelegate* AudioSessionListener::delegate()
{
    return sharedListener().m_delegate;
}

void AudioSessionListener::callDelegate(int state)
{
    if (auto* d = sharedListener().m_delegate) {
        d->asInterruptionListener(state);
    }
}

void AudioSessionListener::setCorrectSessionType(bool force)
{
    using Category = platform::AudioSession::Category;
    auto& session = platform::AudioSession::shared();
    // Parsed as (force or hasInput) ? PlayAndRecord : MediaPlayback, and the microphone is not
    // queried when force is true.
    const Category category = force || session.hasInput() ? Category::PlayAndRecord : Category::MediaPlayback;
    if (!session.setCategory(category)) {
        platform::logError(QStringLiteral("couldn't set audio category!"));
    }
}

void AudioSessionListener::fixAudioRouteIfNeeded()
{
    const QString route = getAudioRoute();
    // isPodTouch always returns false, so only a route containing the receiver is sent to the
    // speaker.
    if (route.contains(QLatin1String("ReceiverAndMicrophone")) ||
        (isPodTouch() && route.contains(QLatin1String("HeadsetInOut")))) {
        if (!platform::AudioSession::shared().overrideRouteToSpeaker()) {
            platform::logError(QStringLiteral("ERROR SETTING AUDIO OUTPUT ROUTE!"));
        }
    }
}

QString AudioSessionListener::getAudioRoute()
{
    return platform::AudioSession::shared().route();
}

bool AudioSessionListener::hasAudioInput()
{
    return platform::AudioSession::shared().hasInput();
}

float AudioSessionListener::getVolume()
{
    return platform::AudioSession::shared().outputVolume();
}
