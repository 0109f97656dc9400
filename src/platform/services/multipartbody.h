#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>

class QIODevice;

namespace platform {

// A multipart request body (a form with files, or an entry with its movie), read part by part as
// the transfer sends it: a part's device is read only as far as the connection takes it. The
// request's reply keeps it (give it to the reply as its parent), and every device it was given
// must stay open until the transfer has ended.
class MultipartBody : public QObject
{
    Q_OBJECT

  public:
    enum class Kind { FormData, Related };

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

    // Sequential reading from the start: rewind() before the first read().
    bool rewind();
    // Up to `maximum` bytes; 0 at the end, -1 when a device failed.
    qint64 read(char* data, qint64 maximum);

  private:
    [[nodiscard]] QByteArray partHead(qsizetype index) const;
    [[nodiscard]] QByteArray closing() const;

    Kind m_kind;
    QByteArray m_boundary;
    QList<Part> m_parts;
    // Where reading stands: the part (m_parts.size() for the closing line), the stage within it
    // (0 head, 1 body, 2 done) and the offset within that stage.
    qsizetype m_part = 0;
    int m_stage = 0;
    qint64 m_offset = 0;
};

} // namespace platform
