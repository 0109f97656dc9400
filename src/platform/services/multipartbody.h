#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>

class QIODevice;

namespace platform {

// A multipart request body (a form with files, or an entry with its movie), read part by part as
// the transfer sends it: a part's device is read only as far as the connection takes it. The
// request's reply keeps it (give it to the reply as its parent), and every device it was given
// must stay open until the transfer has ended.
//
// A sequential device (a pipe, a socket) may have nothing ready when the transfer asks: read()
// then says so (kNothingReady), the transfer waits, and moreToRead() tells it to ask again. Such
// a part ends when its device's read channel has finished (or the device is closed) and all it
// had was read; a random-access device's part ends at its end. A sequential device's bytes can
// be read once only: the body can be sent again (rewind()) only before any of them was taken.
class MultipartBody : public QObject
{
    Q_OBJECT

  public:
    enum class Kind { FormData, Related };
    // What read() gives when a device has nothing ready yet, though more is to come.
    static constexpr qint64 kNothingReady = -2;

    struct Part
    {
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        // Read in place of `body` when set; the multipart body does not own it.
        QIODevice* device = nullptr;

        void addHeader(const QByteArray& name, const QByteArray& value)
        {
            headers.append(qMakePair(name, value));
        }
    };

    explicit MultipartBody(Kind kind, QObject* parent = nullptr);

    void append(Part part);
    // The parts as one text field of a form.
    void appendField(const QByteArray& name, const QByteArray& value);

    // The request's "Content-Type", boundary included.
    [[nodiscard]] QByteArray contentType() const;
    // The whole body's length, or -1 when a device cannot say its own.
    [[nodiscard]] qint64 size() const;

    // Sequential reading from the start: rewind() before the first read(). False when a device
    // cannot go back to its start.
    bool rewind();
    // Up to `maximum` bytes; 0 at the end, -1 when a device failed, kNothingReady when a device
    // has nothing yet and nothing else could be given.
    qint64 read(char* data, qint64 maximum);

  signals:
    // A sequential device has more to read, or has ended.
    void moreToRead();

  private:
    [[nodiscard]] QByteArray partHead(qsizetype index) const;
    [[nodiscard]] QByteArray closing() const;
    // Whether a part's device has given all it will.
    [[nodiscard]] bool deviceEnded(const QIODevice* device) const;

    Kind m_kind;
    QByteArray m_boundary;
    QList<Part> m_parts;
    // Where reading stands: the part (m_parts.size() for the closing line), the stage within it
    // (0 head, 1 body, 2 done) and the offset within that stage.
    qsizetype m_part = 0;
    int m_stage = 0;
    qint64 m_offset = 0;
    // Sequential devices whose read channel has finished.
    QSet<const QIODevice*> m_finished;
    // Whether bytes were taken from a sequential device (they cannot be read again).
    bool m_sequentialTaken = false;
};

} // namespace platform
