/*
 * Turns a queue of whole buffers into the byte stream a Qt sink reads. push appends a buffer, and
 * readData copies from the front across buffer boundaries. Each buffer read to its end is dropped,
 * and its id is reported through the taken callback.
 */
#include "platform/audio/qt/qtoutputfeed.h"

#include <algorithm>
#include <cstring>

namespace platform {

QtOutputFeed::QtOutputFeed(std::function<void(int)> taken, QObject* parent)
    : QIODevice(parent), m_taken(std::move(taken))
{
}

void QtOutputFeed::push(int bufferId, QByteArray bytes)
{
    m_queue.push_back({bufferId, std::move(bytes)});
}

bool QtOutputFeed::replace(int bufferId, QByteArray bytes)
{
    for (Queued& q : m_queue) {
        if (q.id == bufferId) {
            // Once the sink has read any byte of this buffer, its content is fixed, so a partly
            // read buffer is never swapped.
            if (q.read != 0) {
                return false;
            }
            q.bytes = std::move(bytes);
            return true;
        }
    }
    return false;
}

void QtOutputFeed::clear()
{
    m_queue.clear();
}

qint64 QtOutputFeed::bytesAvailable() const
{
    qint64 n = QIODevice::bytesAvailable();
    for (const auto& q : m_queue) {
        n += q.bytes.size() - q.read;
    }
    return n;
}

qint64 QtOutputFeed::readData(char* data, qint64 maxSize)
{
    qint64 written = 0;
    while (written < maxSize && !m_queue.empty()) {
        Queued& front = m_queue.front();
        const qint64 n = std::min(maxSize - written, qint64(front.bytes.size()) - front.read);
        std::memcpy(data + written, front.bytes.constData() + front.read, std::size_t(n));
        front.read += n;
        written += n;
        if (front.read == front.bytes.size()) {
            // The id is copied first because pop_front destroys front, and the callback runs only
            // once the buffer has left the queue.
            const int id = front.id;
            m_queue.pop_front();
            m_taken(id);
        }
    }
    return written;
}

} // namespace platform
