/*
 * setHasInput notifies only on an actual change, while setRoute notifies on every call. A failing
 * activation leaves the active flag untouched.
 */
#include "platform/audio/fake/fakeaudiosession.h"

namespace platform {

bool FakeAudioSession::setActive(bool active)
{
    if (m_failActivation) {
        return false;
    }
    return AudioSession::setActive(active);
}

void FakeAudioSession::setHasInput(bool hasInput)
{
    if (hasInput == m_hasInput) {
        return;
    }
    m_hasInput = hasInput;
    notifyInputAvailability(hasInput);
}

void FakeAudioSession::setRoute(const QString& route)
{
    m_route = route;
    notifyRouteChange();
}

} // namespace platform
