/*
 * Builds a multipart request body piece by piece as the transfer asks for it. Each part goes out
 * as a head (boundary line, headers, blank line), then its bytes or its device's, then a CRLF, and
 * the closing boundary line comes last. read() keeps a cursor (part, stage, offset) between calls
 * so that it resumes exactly where the last call stopped, and size() adds up the same pieces.
 * append() wires sequential devices to moreToRead so a waiting transfer knows when to ask again.
 */
#include "platform/services/multipartbody.h"

#include <QIODevice>
#include <QRandomGenerator>

#include <cstring>

namespace platform {

MultipartBody::MultipartBody(Kind kind, QObject* parent) : QObject(parent), m_kind(kind)
{
    // Three random 32-bit numbers in base 36 follow the fixed prefix, so the boundary differs from
    // one body to the next.
    m_boundary = "boundary_.oOo._";
    for (int i = 0; i < 3; ++i)
        m_boundary += QByteArray::number(QRandomGenerator::system()->generate(), 36);
}

void MultipartBody::append(Part part)
{
    // Only sequential devices can run dry before their end; random-access devices are read
    // straight through.
    if (QIODevice* device = part.device; device && device->isSequential()) {
        connect(device, &QIODevice::readyRead, this, &MultipartBody::moreToRead);
        const auto ended = [this, device] {
            m_finished.insert(device);
            emit moreToRead();
        };
        connect(device, &QIODevice::readChannelFinished, this, ended);
        connect(device, &QIODevice::aboutToClose, this, ended);
    }
    m_parts.append(std::move(part));
}

void MultipartBody::appendField(const QByteArray& name, const QByteArray& value)
{
    Part part;
    part.addHeader("Content-Disposition", "form-data; name=\"" + name + '"');
    part.body = value;
    append(std::move(part));
}

QByteArray MultipartBody::contentType() const
{
    return (m_kind == Kind::FormData ? QByteArrayLiteral("multipart/form-data")
                                     : QByteArrayLiteral("multipart/related")) +
           "; boundary=\"" + m_boundary + '"';
}

QByteArray MultipartBody::partHead(qsizetype index) const
{
    QByteArray head = "--" + m_boundary + "\r\n";
    for (const auto& [name, value] : m_parts.at(index).headers)
        head += name + ": " + value + "\r\n";
    return head + "\r\n";
}

QByteArray MultipartBody::closing() const
{
    return "--" + m_boundary + "--\r\n";
}

qint64 MultipartBody::size() const
{
    qint64 total = closing().size();
    for (qsizetype i = 0; i < m_parts.size(); ++i) {
        const Part& part = m_parts.at(i);
        if (part.device && part.device->isSequential())
            return -1;
        // Each part counts its head, its content and the 2 bytes of the CRLF after it, in the same
        // order read() sends them.
        total += partHead(i).size() + (part.device ? part.device->size() : part.body.size()) + 2;
    }
    return total;
}

bool MultipartBody::rewind()
{
    m_part = 0;
    m_stage = 0;
    m_offset = 0;
    for (const Part& part : std::as_const(m_parts)) {
        if (!part.device)
            continue;
        // A random-access device goes back with reset(); a sequential one cannot, so the body is
        // refused once any of its bytes were taken.
        if (part.device->isSequential() ? m_sequentialTaken : !part.device->reset())
            return false;
    }
    return true;
}

bool MultipartBody::deviceEnded(const QIODevice* device) const
{
    if (!device->isSequential())
        return device->atEnd();
    return (m_finished.contains(device) || !device->isOpen()) && device->bytesAvailable() <= 0;
}

qint64 MultipartBody::read(char* data, qint64 maximum)
{
    qint64 done = 0;
    const auto copy = [&](const QByteArray& from) {
        // Takes whatever is smaller, the rest of `from` past m_offset or the room left. For
        // example, 10 bytes left against 4 of room copies 4 and returns false, and the next call
        // goes on from there.
        const qint64 n = std::min<qint64>(from.size() - m_offset, maximum - done);
        std::memcpy(data + done, from.constData() + m_offset, size_t(n));
        done += n;
        m_offset += n;
        return m_offset == from.size();
    };
    while (done < maximum) {
        if (m_part == m_parts.size()) {
            // Stage 2 here means the closing line has gone out already, so every later call
            // returns 0.
            if (m_stage == 2 || copy(closing())) {
                m_stage = 2;
                break;
            }
            continue;
        }
        const Part& part = m_parts.at(m_part);
        if (m_stage == 0) {
            if (copy(partHead(m_part))) {
                m_stage = 1;
                m_offset = 0;
            }
        } else if (m_stage == 1) {
            if (part.device) {
                // A closed pipe has simply ended; reading it would only complain.
                const qint64 n =
                    deviceEnded(part.device) ? 0 : part.device->read(data + done, maximum - done);
                if (n < 0)
                    return -1;
                done += n;
                // Recorded so that rewind() refuses to start over.
                m_sequentialTaken = m_sequentialTaken || (n > 0 && part.device->isSequential());
                if (deviceEnded(part.device)) {
                    m_stage = 2;
                    m_offset = 0;
                } else if (n == 0) {
                    // A file that gives nothing short of its end has failed; a pipe has nothing
                    // ready yet: what was gathered goes now, the rest when the pipe has it.
                    if (!part.device->isSequential())
                        return -1;
                    // Any bytes gathered in this call go out first; kNothingReady is returned only
                    // when the call gathered none.
                    return done > 0 ? done : kNothingReady;
                }
            } else if (copy(part.body)) {
                m_stage = 2;
                m_offset = 0;
            }
        } else {
            if (copy(QByteArrayLiteral("\r\n"))) {
                ++m_part;
                m_stage = 0;
                m_offset = 0;
            }
        }
    }
    return done;
}

} // namespace platform
