/*
 * Plays queued 22050 Hz mono buffers through a QAudioSink that pulls bytes from a QtOutputFeed,
 * converting samples when the device needs another format. open() builds the converter, the feed
 * and the sink. enqueue() and replace() convert samples and hand the bytes to the feed, while
 * start(), pause() and stop() drive the sink. The sink's state changes finish drains and report
 * stops. Listener calls are posted to this object through a QPointer, so they run after the call
 * that caused them and are skipped once the object is gone.
 */
#include "platform/audio/qt/qtaudiooutput.h"
#include "platform/audio/qt/qtaudiodevicechoice.h"

#include "platform/audio/qt/qtoutputfeed.h"
#include "platform/audio/qt/sampleconverter.h"
#include "platform/foundation/log.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>
#include <QPointer>

namespace platform {

QtAudioOutput::QtAudioOutput() = default;

QtAudioOutput::~QtAudioOutput()
{
    close();
}

bool QtAudioOutput::deviceAvailable()
{
    return !QtAudioDeviceChoice::output().isNull();
}

bool QtAudioOutput::open(const AudioFormat& format, AudioOutputListener* listener)
{
    if (m_sink || !(format == AudioFormat{})) {
        return false;
    }
    const QAudioDevice device = QtAudioDeviceChoice::output();
    if (device.isNull()) {
        return false;
    }
    QAudioFormat wanted;
    wanted.setSampleRate(22050);
    wanted.setChannelCount(1);
    wanted.setSampleFormat(QAudioFormat::Int16);
    // When the device cannot take the wanted format it gets its preferred one, and the converter
    // resamples from 22050 Hz to that rate.
    m_deviceFormat = device.isFormatSupported(wanted) ? wanted : device.preferredFormat();
    m_converter = std::make_unique<SampleConverter>(22050.0, m_deviceFormat.sampleRate());
    m_listener = listener;
    // A buffer counts as played once the sink has taken it; the sink's own buffer is what
    // plays ahead, as an audio queue's hardware buffer does.
    m_feed = new QtOutputFeed([this](int id) { bufferPlayed(id); }, this);
    m_feed->open(QIODevice::ReadOnly);
    m_sink = new QAudioSink(device, m_deviceFormat, this);
    // A volume set before open() is applied here.
    m_sink->setVolume(m_volume);
    connect(m_sink, &QAudioSink::stateChanged, this, [this] { stateChanged(); });
    return true;
}

bool QtAudioOutput::enqueue(int bufferId, const std::int16_t* samples, std::size_t frames)
{
    // An empty buffer may come with null samples; only a non-empty one needs data.
    if (!m_feed || (frames > 0 && !samples)) {
        return false;
    }
    QByteArray bytes;
    m_converter->toDevice(samples, frames, m_deviceFormat, &bytes);
    m_feed->push(bufferId, std::move(bytes));
    return true;
}

bool QtAudioOutput::replace(int bufferId, const std::int16_t* samples, std::size_t frames)
{
    if (!m_feed || (frames > 0 && !samples)) {
        return false;
    }
    QByteArray bytes;
    m_converter->toDevice(samples, frames, m_deviceFormat, &bytes);
    return m_feed->replace(bufferId, std::move(bytes));
}

bool QtAudioOutput::start()
{
    if (!m_sink) {
        return false;
    }
    // start() after pause() resumes the suspended sink instead of starting it again, and reports
    // no running change because m_running stayed true.
    if (m_paused) {
        m_paused = false;
        m_sink->resume();
        return m_sink->error() == QAudio::NoError;
    }
    if (m_running) {
        return true;
    }
    m_sink->start(m_feed);
    if (m_sink->error() != QAudio::NoError) {
        logError(QStringLiteral("The speaker did not start (error %1)").arg(int(m_sink->error())));
        return false;
    }
    m_running = true;
    report(true);
    return true;
}

void QtAudioOutput::pause()
{
    if (m_sink && m_running && !m_paused) {
        m_paused = true;
        m_sink->suspend();
    }
}

void QtAudioOutput::stop(bool immediate)
{
    if (!immediate) {
        m_drain = true;
        // If nothing is left and the sink is already idle, the drain stops the sink at once.
        // Otherwise stateChanged() stops it when the sink next goes idle with an empty feed.
        if (m_running && m_feed->isEmpty() && m_sink->state() == QAudio::IdleState) {
            m_sink->stop();
        }
        return;
    }
    // An immediate stop empties the feed and stops the sink; the StoppedState change that follows
    // clears m_running and reports it.
    if (m_feed) {
        m_feed->clear();
    }
    if (m_sink && m_running) {
        m_sink->stop();
    }
}

void QtAudioOutput::setVolume(float volume)
{
    m_volume = volume;
    if (m_sink) {
        m_sink->setVolume(volume);
    }
}

void QtAudioOutput::close()
{
    m_listener = nullptr;
    if (m_sink) {
        // Disconnected before stop(), so the sink's last state change does not reach
        // stateChanged() while the object is being closed.
        disconnect(m_sink, nullptr, this, nullptr);
        m_sink->stop();
        delete m_sink;
        m_sink = nullptr;
    }
    delete m_feed;
    m_feed = nullptr;
    m_running = false;
    m_paused = false;
}

void QtAudioOutput::stateChanged()
{
    if (!m_sink) {
        return;
    }
    const QAudio::State state = m_sink->state();
    if (state == QAudio::IdleState && m_drain && m_feed->isEmpty()) {
        // Everything queued has been played: the drain is complete.
        m_sink->stop();
        return;
    }
    // An immediate stop and a finished drain both end here, and the drain flag is cleared for the
    // next run.
    if (state == QAudio::StoppedState && m_running) {
        m_running = false;
        m_drain = false;
        report(false);
    }
}

void QtAudioOutput::report(bool running)
{
    QPointer<QtAudioOutput> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, running] {
            if (self && self->m_listener) {
                self->m_listener->runningChanged(running);
            }
        },
        Qt::QueuedConnection);
}

void QtAudioOutput::bufferPlayed(int bufferId)
{
    QPointer<QtAudioOutput> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, bufferId] {
            if (self && self->m_listener) {
                self->m_listener->bufferDone(bufferId);
            }
        },
        Qt::QueuedConnection);
}

} // namespace platform
