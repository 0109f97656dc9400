/*
 * Decodes an answer's body chunk by chunk: plain bytes are appended as they come, compressed ones
 * are inflated through one zlib stream that Inflater keeps open across calls, and unsupported
 * encodings fail. decode enforces the size cap on every chunk and every inflate step, and finish,
 * called once the answer is complete, catches a compressed stream that stopped before its end.
 */
#include "ksx/ksxhttpcontentdecoder.h"

#include <zlib.h>

struct KsxHttpContentDecoder::Inflater
{
    z_stream stream = {};
    bool open = false;
    bool ended = false;
    // Only a stream that inflateInit2 opened is ended here.
    ~Inflater()
    {
        if (open)
            inflateEnd(&stream);
    }
};

namespace {
platform::Result<void> tooLarge(qint64 limit)
{
    return platform::failure(QStringLiteral("The answer is larger than %1 bytes").arg(limit));
}
} // namespace

KsxHttpContentDecoder::KsxHttpContentDecoder(const QByteArray& contentEncoding, qint64 maximumBodySize)
    : m_encoding(contentEncoding.trimmed().toLower()), m_maximumBodySize(maximumBodySize)
{
    if (m_encoding.isEmpty() || m_encoding == "identity") {
        m_kind = Kind::Identity;
    } else if (m_encoding == "gzip" || m_encoding == "x-gzip" || m_encoding == "deflate") {
        m_kind = Kind::Inflate;
        m_inflater = std::make_unique<Inflater>();
        // 15 + 32: the zlib or the gzip framing, whichever the data has; servers label both
        // "deflate" now and then.
        m_inflater->open = inflateInit2(&m_inflater->stream, 15 + 32) == Z_OK;
    } else {
        m_kind = Kind::Unknown;
    }
}

KsxHttpContentDecoder::~KsxHttpContentDecoder() = default;

platform::Result<void> KsxHttpContentDecoder::decode(const QByteArray& chunk, QByteArray& body)
{
    switch (m_kind) {
    case Kind::Unknown:
        return platform::failure(QStringLiteral("The answer's content encoding \"%1\" is not supported")
                                     .arg(QString::fromLatin1(m_encoding)));
    case Kind::Identity:
        // With the 4 MiB default and 10 bytes of room left, a 100-byte chunk adds those 10 bytes
        // and then fails.
        if (body.size() + chunk.size() > m_maximumBodySize) {
            body.append(chunk.left(qsizetype(m_maximumBodySize - body.size())));
            return tooLarge(m_maximumBodySize);
        }
        body.append(chunk);
        return {};
    case Kind::Inflate:
        break;
    }
    Inflater& in = *m_inflater;
    if (!in.open)
        return platform::failure(QStringLiteral("The answer cannot be decompressed"));
    // An empty chunk succeeds even after the stream has ended, so an empty read at the end of the
    // answer does no harm.
    if (chunk.isEmpty())
        return {};
    if (in.ended)
        return platform::failure(QStringLiteral("The answer has data after its compressed end"));
    in.stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.constData()));
    in.stream.avail_in = static_cast<uInt>(chunk.size());
    char buffer[16384];
    while (in.stream.avail_in > 0 && !in.ended) {
        in.stream.next_out = reinterpret_cast<Bytef*>(buffer);
        in.stream.avail_out = sizeof buffer;
        const int rc = inflate(&in.stream, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            return platform::failure(QStringLiteral("The answer's compressed data is damaged"));
        const qint64 produced = qint64(sizeof buffer - in.stream.avail_out);
        if (body.size() + produced > m_maximumBodySize) {
            body.append(buffer, qsizetype(m_maximumBodySize - body.size()));
            return tooLarge(m_maximumBodySize);
        }
        body.append(buffer, qsizetype(produced));
        if (rc == Z_STREAM_END)
            in.ended = true;
        else if (rc == Z_BUF_ERROR && produced == 0)
            break;
    }
    // Input left unread after the stream's end fails instead of being dropped without notice.
    if (in.ended && in.stream.avail_in > 0)
        return platform::failure(QStringLiteral("The answer has data after its compressed end"));
    return {};
}

platform::Result<void> KsxHttpContentDecoder::finish() const
{
    // An answer that fed no compressed bytes at all passes with an empty body; only a stream that
    // has started must reach its end.
    if (m_kind == Kind::Inflate && m_inflater && !m_inflater->ended && m_inflater->stream.total_in > 0)
        return platform::failure(QStringLiteral("The answer's compressed data ends too early"));
    return {};
}
