/*
 * Runs a QtInputWorker on a dedicated QThread and drives it from the owning thread with blocking
 * queued calls. open() creates the worker and moves it to that thread. start() and stop() run the
 * worker's source calls there, and close() deletes the worker on that thread before ending it.
 * Each blocking call pairs RaceHandover::release on the worker thread with acquire on the caller.
 */
#include "platform/audio/qt/qtaudioinput.h"
#include "platform/audio/qt/qtaudiodevicechoice.h"

#include "platform/audio/qt/qtinputworker.h"
#include "platform/foundation/racehandover.h"

#include <QAudioDevice>
#include <QMediaDevices>

namespace platform {

QtAudioInput::QtAudioInput()
{
    m_thread.setObjectName(QStringLiteral("microphone"));
}

QtAudioInput::~QtAudioInput()
{
    close();
}

bool QtAudioInput::deviceAvailable()
{
    return !QtAudioDeviceChoice::input().isNull();
}

bool QtAudioInput::open(const AudioFormat& format, std::size_t framesPerBuffer, BufferCallback callback)
{
    if (m_worker || !(format == AudioFormat{}) || framesPerBuffer == 0 || !callback) {
        return false;
    }
    // Cleared before the worker receives a reference to the flag, so a source lost during an
    // earlier opening does not count against this one.
    m_gone.store(false);
    m_worker = new QtInputWorker(framesPerBuffer, std::move(callback), m_gone);
    m_worker->moveToThread(&m_thread);
    m_thread.start();
    return true;
}

bool QtAudioInput::start()
{
    if (!m_worker) {
        return false;
    }
    if (m_started) {
        return true;
    }
    bool ok = false;
    // ok is captured by reference and read after invokeMethod returns, which relies on the
    // blocking connection waiting for the lambda to finish.
    QMetaObject::invokeMethod(m_worker, HandedCall([&] {
                                  ok = m_worker->startSource();
                                  RaceHandover::release(this);
                              }),
                              Qt::BlockingQueuedConnection);
    RaceHandover::acquire(this);
    m_started = ok;
    return ok;
}

void QtAudioInput::stop()
{
    if (m_worker && m_started) {
        // Runs on the input's thread, where the callbacks run, so none runs once this returns.
        QMetaObject::invokeMethod(m_worker, HandedCall([this] {
                                      m_worker->stopSource();
                                      RaceHandover::release(this);
                                  }),
                                  Qt::BlockingQueuedConnection);
        RaceHandover::acquire(this);
    }
    m_started = false;
}

void QtAudioInput::close()
{
    stop();
    if (m_worker) {
        // The worker is deleted on its own thread, where its source and connections live, before
        // that thread's event loop is quit and joined.
        QMetaObject::invokeMethod(m_worker, HandedCall([this] {
                                      delete m_worker;
                                      RaceHandover::release(this);
                                  }),
                                  Qt::BlockingQueuedConnection);
        RaceHandover::acquire(this);
        m_worker = nullptr;
        m_thread.quit();
        m_thread.wait();
    }
}

} // namespace platform
