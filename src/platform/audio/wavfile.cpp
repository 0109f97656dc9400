/*
 * Reads a whole sound file through SoundFile into interleaved 16-bit samples, in fixed pieces
 * until libsndfile returns no more. Writes interleaved 16-bit samples as a PCM WAV file through a
 * handle that is closed on every return.
 */
#include "platform/audio/wavfile.h"

#include "platform/audio/soundfile.h"

#include <QFile>

#include <sndfile.h>

#include <memory>

namespace platform {

namespace {

struct SndfileCloser
{
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

// Frames read at a time; the samples grow with what the file really holds.
constexpr sf_count_t kPieceFrames = 65536;

} // namespace

Result<WavFile::Contents> WavFile::read(const QString& path)
{
    auto file = SoundFile::openForReading(path);
    if (!file) {
        return std::unexpected(file.error());
    }
    const SF_INFO& info = file->info();
    // The 64-channel limit bounds the piece buffer to 65536 × 64 samples, which is 8 MiB of int16.
    if (info.channels < 1 || info.channels > 64 || info.samplerate < 1 || info.frames < 0) {
        return failure(QStringLiteral("%1: no usable audio").arg(path));
    }
    Contents contents;
    contents.format = AudioFormat{double(info.samplerate), info.channels, 16};
    const auto channels = std::size_t(info.channels);
    std::vector<std::int16_t> piece(std::size_t(kPieceFrames) * channels);
    for (;;) {
        // Only the frames received are appended: a file of 72000 frames gives reads of 65536, then
        // 6464, then 0.
        const sf_count_t got = sf_readf_short(file->get(), piece.data(), kPieceFrames);
        if (got <= 0) {
            break;
        }
        contents.samples.insert(contents.samples.end(), piece.begin(),
                                piece.begin() + std::ptrdiff_t(std::size_t(got) * channels));
    }
    // A read that stopped on an error rather than at the end is reported, not returned as short
    // audio.
    if (sf_error(file->get()) != SF_ERR_NO_ERROR) {
        return failure(QStringLiteral("%1: %2").arg(path, QString::fromUtf8(sf_strerror(file->get()))));
    }
    return contents;
}

Result<void> WavFile::write(const QString& path, const std::int16_t* samples, std::size_t frames,
                            const AudioFormat& format)
{
    SF_INFO info{};
    // The rate is truncated to a whole number, and samples must hold frames × channels values.
    info.samplerate = int(format.sampleRate);
    info.channels = format.channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SndfilePtr file(sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info));
    if (!file) {
        return failure(QStringLiteral("%1: %2").arg(path, QString::fromUtf8(sf_strerror(nullptr))));
    }
    const auto written = sf_writef_short(file.get(), samples, sf_count_t(frames));
    if (written != sf_count_t(frames)) {
        return failure(QStringLiteral("%1: short write").arg(path));
    }
    return {};
}

} // namespace platform
