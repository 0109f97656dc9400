#pragma once

#include "platform/foundation/result.h"

#include <QByteArray>

#include <memory>

// Turns the bytes of an HTTP answer into its body, following its Content-Encoding: as they are
// ("identity" or none), or inflated ("gzip", "x-gzip", "deflate"). The body is never allowed to
// grow past a limit, also while inflating, so a small compressed answer cannot expand without
// bound. Fed chunk by chunk as the answer arrives.
class KsxHttpContentDecoder
{
  public:
    // An encoding this class cannot undo is an error at the first chunk.
    KsxHttpContentDecoder(const QByteArray& contentEncoding, qint64 maximumBodySize);
    ~KsxHttpContentDecoder();
    KsxHttpContentDecoder(const KsxHttpContentDecoder&) = delete;
    KsxHttpContentDecoder& operator=(const KsxHttpContentDecoder&) = delete;

    // Appends the chunk's decoded bytes to body. Fails when the data is damaged, the encoding is
    // unknown, or body would pass the limit (then body holds what fitted).
    [[nodiscard]] platform::Result<void> decode(const QByteArray& chunk, QByteArray& body);
    // Whether the answer ended where its encoding says it ends: a compressed stream cut short
    // is a damaged answer, not a shorter one.
    [[nodiscard]] platform::Result<void> finish() const;

  private:
    struct Inflater;
    enum class Kind { Identity, Inflate, Unknown } m_kind;
    QByteArray m_encoding;
    qint64 m_maximumBodySize;
    std::unique_ptr<Inflater> m_inflater;
};
