#include "platform/audio/qt/qtinputworker.h"
#include "platform/audio/qt/qtaudiodevicechoice.h"

#include "platform/audio/audiosession.h"
#include "platform/foundation/log.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QCoreApplication>
#include <QMediaDevices>

#include <algorithm>
#include <cmath>

namespace platform {

QtInputWorker::QtInputWorker(std::size_t framesPerBuffer, AudioInput::BufferCallback callback,
                             std::atomic<bool>& gone)
    : m_framesPerBuffer(framesPerBuffer), m_callback(std::move(callback)), m_gone(gone)
{
}

QtInputWorker::~QtInputWorker()
{
    stopSource();
}

bool QtInputWorker::startSource()
{
    const QAudioDevice device = QtAudioDeviceChoice::input();
    if (device.isNull()) {
        logError(QStringLiteral("No microphone"));
        return false;
    }
    QAudioFormat wanted;
    wanted.setSampleRate(22050);
    wanted.setChannelCount(1);
    wanted.setSampleFormat(QAudioFormat::Int16);
    m_deviceFormat = device.isFormatSupported(wanted) ? wanted : device.preferredFormat();
    m_converter = std::make_unique<SampleConverter>(m_deviceFormat.sampleRate(), 22050.0);
    m_source = new QAudioSource(device, m_deviceFormat, this);
    // The device hands over what it heard in pieces of one recorder buffer, the way the
    // recorder takes it, instead of twice as often in halves.
    m_source->setBufferSize(m_deviceFormat.bytesForDuration(qint64(m_framesPerBuffer) * 1000000 / 22050));
    m_device = m_source->start();
    if (!m_device || m_source->error() != QAudio::NoError) {
        logError(QStringLiteral("The microphone did not start (error %1)").arg(int(m_source->error())));
        delete m_source;
        m_source = nullptr;
        m_device = nullptr;
        return false;
    }
    connect(m_device, &QIODevice::readyRead, this, [this] { readAvailable(); });
    return true;
}

void QtInputWorker::stopSource()
{
    if (m_source) {
        m_source->stop();
        delete m_source;
        m_source = nullptr;
        m_device = nullptr;
    }
    m_pending.clear();
}

void QtInputWorker::readAvailable()
{
    if (!m_device) {
        return;
    }
    const QByteArray data = m_device->readAll();
    // The sound server moves a stream whose source goes away to another one (the speaker's
    // monitor, on a desktop with no other microphone) and Qt says nothing of it, but its list of
    // microphones changes as soon as the server tells. Looked at before every hand-over, so that
    // what the other source carries is never taken for what the person said.
    if (m_gone.load()) {
        return;
    }
    if (QtAudioDeviceChoice::input().isNull()) {
        m_gone.store(true);
        m_pending.clear();
        // The session hears of it now rather than at its next look.
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app, [] { AudioSession::shared().lookForInputChange(); }, Qt::QueuedConnection);
        }
        return;
    }
    m_converted.clear();
    m_converter->fromDevice(data.constData(), std::size_t(data.size()), m_deviceFormat, &m_converted);
    for (float v : m_converted) {
        m_pending.push_back(std::int16_t(std::clamp(std::lround(v * 32768.0f), -32768L, 32767L)));
    }
    std::size_t offset = 0;
    while (m_pending.size() - offset >= m_framesPerBuffer) {
        m_callback(m_pending.data() + offset, m_framesPerBuffer);
        offset += m_framesPerBuffer;
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(offset));
}

} // namespace platform
