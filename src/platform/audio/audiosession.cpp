#include "platform/audio/audiosession.h"

#include "platform/audio/desktopaudiosession.h"

namespace platform {

namespace {
AudioSession* g_session = nullptr;
}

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
    if (g_session) {
        return *g_session;
    }
    static DesktopAudioSession desktop;
    return desktop;
}

void AudioSession::setShared(AudioSession* session)
{
    g_session = session;
}

} // namespace platform
