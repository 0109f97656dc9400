#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// A 16-bit PCM WAV file as tests write and read it: the header's fields as written, and the
// samples (channels interleaved). Files are read by walking the chunks to the data, whatever
// comes before it (a LIST chunk from ffmpeg, a fact chunk), and written with the plain 44-byte
// header, each field set by hand, so a test knows every byte of its fixture.
struct WavSamples
{
    bool ok = false;
    int format = 0; // 1: integer PCM
    int channels = 0;
    int rate = 0;
    int bits = 0;
    qsizetype dataOffset = 0;        // where the samples start in the file
    std::uint32_t declaredBytes = 0; // the data chunk's size as its header says
    std::vector<std::int16_t> samples;

    [[nodiscard]] static WavSamples parse(const QByteArray& bytes);
    [[nodiscard]] static WavSamples read(const QString& path);

    // The 44-byte header of a PCM file holding `dataBytes` bytes of samples.
    [[nodiscard]] static QByteArray header(std::uint32_t rate, int channels, int bits,
                                           std::uint32_t dataBytes);
    [[nodiscard]] static bool write(const QString& path, const std::vector<std::int16_t>& samples,
                                    int rate = 22050, int channels = 1);
    // `count` samples, each given by `sample(index)`.
    [[nodiscard]] static std::vector<std::int16_t>
    generate(std::int64_t count, const std::function<std::int16_t(std::int64_t)>& sample);

    // The first channel only.
    [[nodiscard]] std::vector<std::int16_t> mono() const;
    // The largest absolute sample of the first channel within [from, to] seconds.
    [[nodiscard]] int peak(double from, double to) const;
};
