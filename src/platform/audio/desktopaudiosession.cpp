#include "platform/audio/desktopaudiosession.h"

#include "platform/audio/audiodevices.h"

#include <QCoreApplication>
#include <QAudioDevice>
#include <QMediaDevices>

namespace platform {

DesktopAudioSession::DesktopAudioSession()
{
    watchInputs();
}

void DesktopAudioSession::watchInputs()
{
    if (m_watching || !QCoreApplication::instance()) {
        return;
    }
    m_watching = true;
    // Owned by the application, so it goes before Qt's media back end does.
    auto* devices = new QMediaDevices(QCoreApplication::instance());
    m_lastInput = AudioDevices::inputAvailable();
    QObject::connect(devices, &QMediaDevices::audioInputsChanged, devices, [this] {
        const bool now = AudioDevices::inputAvailable();
        if (now != m_lastInput) {
            m_lastInput = now;
            notifyInputAvailability(now);
        }
    });
}

bool DesktopAudioSession::hasInput() const
{
    m_lastInput = AudioDevices::inputAvailable();
    return m_lastInput;
}

} // namespace platform
