/*
 * Encodes 16-bit mono PCM samples as an in-memory WAV file: the fixed header, then the samples,
 * with every field written little endian by put16 and put32.
 */
#include "wavwriter.h"

namespace assetgen {

namespace {

void put16(QByteArray& out, std::uint16_t v)
{
    out.append(char(v & 0xff));
    out.append(char((v >> 8) & 0xff));
}

void put32(QByteArray& out, std::uint32_t v)
{
    put16(out, std::uint16_t(v & 0xffff));
    put16(out, std::uint16_t(v >> 16));
}

} // namespace

QByteArray WavWriter::encode(const std::vector<std::int16_t>& samples, int sampleRate)
{
    // Two bytes per sample: 1000 samples give 2000 data bytes and a 2044-byte file.
    const auto dataBytes = std::uint32_t(samples.size() * 2);
    QByteArray out;
    out.reserve(int(kHeaderBytes + dataBytes));
    out.append("RIFF", 4);
    // The RIFF size counts what follows it: the 36 remaining header bytes plus the data.
    put32(out, 36 + dataBytes);
    out.append("WAVE", 4);
    out.append("fmt ", 4);
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, std::uint32_t(sampleRate));
    put32(out, std::uint32_t(sampleRate * 2));
    put16(out, 2);
    put16(out, 16);
    out.append("data", 4);
    put32(out, dataBytes);
    for (std::int16_t s : samples) {
        put16(out, std::uint16_t(s));
    }
    return out;
}

} // namespace assetgen
