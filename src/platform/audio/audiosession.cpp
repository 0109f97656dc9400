/*
 * The base session keeps the category, the active state and the speaker-override count as plain
 * fields, and its setters always succeed; subclasses override them to refuse. It stores one
 * handler of each kind, and setting a new one replaces the old. The notify methods call a handler
 * only when one is set. shared falls back to a DesktopAudioSession while none is installed.
 */
#include "platform/audio/audiosession.h"

#include "platform/audio/desktopaudiosession.h"
#include "platform/foundation/sharedinstance.h"

namespace platform {

bool AudioSession::setCategory(Category category)
{
    m_category = category;
    return true;
}

bool AudioSession::overrideRouteToSpeaker()
{
    ++m_speakerOverrides;
    return true;
}

bool AudioSession::setActive(bool active)
{
    m_active = active;
    return true;
}

void AudioSession::setInterruptionHandler(std::function<void(Interruption)> handler)
{
    m_interruptionHandler = std::move(handler);
}

void AudioSession::setInputAvailabilityHandler(std::function<void(bool)> handler)
{
    m_inputHandler = std::move(handler);
    // Told after the store; an empty function counts as no listener, so passing one stops the
    // watch.
    inputWatchChanged(bool(m_inputHandler));
}

void AudioSession::setRouteChangeHandler(std::function<void()> handler)
{
    m_routeHandler = std::move(handler);
}

void AudioSession::notifyInterruption(Interruption state)
{
    if (m_interruptionHandler) {
        m_interruptionHandler(state);
    }
}

void AudioSession::notifyInputAvailability(bool available)
{
    if (m_inputHandler) {
        m_inputHandler(available);
    }
}

void AudioSession::notifyRouteChange()
{
    if (m_routeHandler) {
        m_routeHandler();
    }
}

AudioSession& AudioSession::shared()
{
    return SharedInstance<AudioSession>::orDefault<DesktopAudioSession>();
}

} // namespace platform
