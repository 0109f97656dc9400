#include "platform/audio/desktopaudiosession.h"

#include "platform/audio/audiodevices.h"
#include "platform/foundation/scheduler.h"
#include "platform/foundation/sharedinstance.h"

#include <QCoreApplication>
#include <QMediaDevices>

namespace platform {

namespace {
const QString kInputCheck = QStringLiteral("inputCheck");
} // namespace

DesktopAudioSession::DesktopAudioSession() : m_lastInput(AudioDevices::inputAvailable()) {}

DesktopAudioSession::~DesktopAudioSession()
{
    delete m_qtDevices.data();
    if (Scheduler* scheduler = SharedInstance<Scheduler>::get()) {
        scheduler->cancelAll(this);
    }
}

void DesktopAudioSession::inputWatchChanged(bool watching)
{
    Scheduler* scheduler = SharedInstance<Scheduler>::get();
    if (scheduler) {
        scheduler->cancel(this, kInputCheck);
    }
    if (!watching) {
        return;
    }
    // The new listener has just asked for the input's presence; changes count from there, so
    // that it is not told of a loss it already knows about.
    m_lastInput = AudioDevices::inputAvailable();
    followQtInputs();
    if (scheduler) {
        scheduler->every(
            kInputCheckInterval, this, [this] { checkInput(); }, kInputCheck);
    }
}

void DesktopAudioSession::followQtInputs()
{
    if (m_qtDevices || !QCoreApplication::instance()) {
        return;
    }
    // Where the sound server does send the signal, a change is told at once. Owned by the
    // application, so that it goes before Qt's media back end does.
    m_qtDevices = new QMediaDevices(QCoreApplication::instance());
    QObject::connect(m_qtDevices, &QMediaDevices::audioInputsChanged, m_qtDevices, [this] { checkInput(); });
}

void DesktopAudioSession::checkInput()
{
    const bool now = AudioDevices::inputAvailable();
    if (now != m_lastInput) {
        m_lastInput = now;
        notifyInputAvailability(now);
    }
}

bool DesktopAudioSession::hasInput() const
{
    // Only asks: what the handler was told changes only when it is told, so that a change is
    // never passed over because somebody asked in between.
    return AudioDevices::inputAvailable();
}

} // namespace platform
