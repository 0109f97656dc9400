#include "stage/microphonealert.h"

#include "platform/audio/audiodevices.h"
#include "platform/ui/alertview.h"

void MicrophoneAlert::show()
{
    if (isShown()) {
        return;
    }
    // The title says what is actually missing: a sound server, or a microphone on it.
    m_alert = new platform::AlertView(platform::AudioDevices::inputMissingReason(),
                                      QStringLiteral("Plug in your microphone..."), QStringLiteral("OK"));
    m_alert->show();
}

void MicrophoneAlert::close()
{
    if (isShown()) {
        m_alert->dismissWithClickedButtonIndex(0);
    }
    m_alert.clear();
}

bool MicrophoneAlert::isShown() const
{
    return m_alert && m_alert->isVisibleAlert();
}
