/*
 * Reads WAV files by walking their chunks, and writes fixed 44-byte PCM headers. It also makes and
 * inspects interleaved 16-bit samples: parse finds the format and data, write pairs header() with
 * little-endian samples, and mono and peak step over the samples by channel count.
 */
#include "support/wavsamples.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>

WavSamples WavSamples::parse(const QByteArray& bytes)
{
    WavSamples wav;
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") {
        return wav;
    }
    const char* data = bytes.constData();
    bool haveFormat = false;
    // Each chunk has an 8-byte id and size header, and the walk starts just past "RIFF", the size
    // and "WAVE".
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(data + at + 4);
        // The format counts only if its 16 bytes lie inside the buffer, and the bits field sits at
        // offset 22 of the chunk.
        if (id == "fmt " && size >= 16 && at + 8 + 16 <= bytes.size()) {
            wav.format = qFromLittleEndian<quint16>(data + at + 8);
            wav.channels = qFromLittleEndian<quint16>(data + at + 10);
            wav.rate = int(qFromLittleEndian<quint32>(data + at + 12));
            wav.bits = qFromLittleEndian<quint16>(data + at + 22);
            haveFormat = true;
        } else if (id == "data") {
            wav.dataOffset = at + 8;
            wav.declaredBytes = size;
            // As far as the data really goes, whatever the header claims.
            const qsizetype n = std::min<qsizetype>(size, bytes.size() - wav.dataOffset) / 2;
            wav.samples.resize(std::size_t(n));
            for (qsizetype i = 0; i < n; ++i) {
                wav.samples[std::size_t(i)] = qFromLittleEndian<qint16>(data + wav.dataOffset + 2 * i);
            }
            // ok needs a fmt chunk before the first data chunk, with 16 bits and at least one
            // channel. A file with no data chunk returns with ok false.
            wav.ok = haveFormat && wav.bits == 16 && wav.channels > 0;
            return wav;
        }
        // Odd-sized chunks are followed by one pad byte: sizes 25 and 26 both move on by 34.
        at += 8 + qsizetype(size) + qsizetype(size & 1);
    }
    return wav;
}

WavSamples WavSamples::read(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return parse(f.readAll());
}

QByteArray WavSamples::header(std::uint32_t rate, int channels, int bits, std::uint32_t dataBytes)
{
    const auto u32 = [](std::uint32_t v) {
        QByteArray b(4, '\0');
        qToLittleEndian<quint32>(v, b.data());
        return b;
    };
    const auto u16 = [](int v) {
        QByteArray b(2, '\0');
        qToLittleEndian<quint16>(quint16(v), b.data());
        return b;
    };
    // Stereo 16-bit gives a block align of 4 and, at 22050 Hz, a byte rate of 88200. The RIFF size
    // 36 + dataBytes counts everything after its own first 8 bytes.
    const int blockAlign = channels * bits / 8;
    return "RIFF" + u32(36 + dataBytes) + "WAVEfmt " + u32(16) + u16(1) + u16(channels) + u32(rate) +
           u32(rate * std::uint32_t(blockAlign)) + u16(blockAlign) + u16(bits) + "data" + u32(dataBytes);
}

bool WavSamples::write(const QString& path, const std::vector<std::int16_t>& samples, int rate, int channels)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    QByteArray body(qsizetype(samples.size() * 2), '\0');
    for (std::size_t i = 0; i < samples.size(); ++i) {
        qToLittleEndian<qint16>(samples[i], body.data() + 2 * i);
    }
    const QByteArray head = header(std::uint32_t(rate), channels, 16, std::uint32_t(body.size()));
    // Returns true only if both the header and the body were written in full. The samples must
    // already be interleaved to match `channels`.
    return f.write(head) == head.size() && f.write(body) == body.size();
}

std::vector<std::int16_t> WavSamples::generate(std::int64_t count,
                                               const std::function<std::int16_t(std::int64_t)>& sample)
{
    // A negative count gives an empty vector.
    std::vector<std::int16_t> out(std::size_t(std::max<std::int64_t>(count, 0)));
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = sample(std::int64_t(i));
    }
    return out;
}

std::vector<std::int16_t> WavSamples::mono() const
{
    // A failed parse has 0 channels and so returns the samples unchanged.
    if (channels <= 1) {
        return samples;
    }
    // Takes every `channels`-th sample, and drops a partial last frame.
    std::vector<std::int16_t> out(samples.size() / std::size_t(channels));
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = samples[i * std::size_t(channels)];
    }
    return out;
}

int WavSamples::peak(double from, double to) const
{
    if (rate <= 0) {
        return 0;
    }
    const std::size_t step = std::size_t(std::max(channels, 1));
    const std::size_t frames = samples.size() / step;
    // Seconds become frame indices by truncation. At 22050 Hz, 0.5 to 1.0 scans frames 11025 up
    // to, but not including, 22050. If from is past to, the result is 0.
    const auto first = std::size_t(std::max(0.0, from) * rate);
    const auto last = std::min(frames, std::size_t(std::max(0.0, to) * rate));
    int p = 0;
    for (std::size_t i = first; i < last; ++i) {
        p = std::max(p, std::abs(int(samples[i * step])));
    }
    return p;
}
