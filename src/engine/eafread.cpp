/*
 * Reads 16-bit samples from a sound file with libsndfile, and converts rate and channel count with
 * libswresample when they differ from what the caller asked for. Samples come out per channel, as
 * shorts or as floats scaled by 1/32768. openFileForRead must succeed before reads give data, and
 * each call discards the previous file and converter. The public calls lock m_mutex;
 * readFloatsConsecutive gets its locking through readShortsConsecutive.
 */
#include "engine/eafread.h"

#include <sndfile.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxChannels = 8;
// The rates sound files are made at; a header claiming more (or less) is damaged or hostile, and
// converting from it would take far longer than the sound could last.
constexpr int kLowestFileRate = 8000;
constexpr int kHighestFileRate = 192000;
// Source frames read per conversion step when the rate or channels differ.
constexpr std::int64_t kSourceChunk = 4096;
// Client frames read per piece into the scratch buffer.
constexpr std::int64_t kScratchFrames = 65536;

} // namespace

EAFRead::EAFRead() = default;

EAFRead::~EAFRead() = default;

int EAFRead::openFileForRead(const QString& path, double sampleRate, int channels)
{
    std::scoped_lock lock(m_mutex);
    m_extAFReachedEOF = false;
    m_converter.reset();
    m_extAFRef.reset();
    m_fileFrames = 0;
    m_sourceDrained = false;
    // The state is reset before validation, so a rejected open leaves nothing readable and later
    // reads return -1.
    if (!(sampleRate >= 1.0 && sampleRate <= 384000.0) || channels < 1 || channels > kMaxChannels) {
        return -1;
    }
    auto file = platform::SoundFile::openForReading(path);
    if (!file) {
        // sf_error with no handle reports the last open failure; 0 is mapped to -1 so the caller
        // always sees a nonzero status.
        const int status = sf_error(nullptr);
        return status != 0 ? status : -1;
    }
    const SF_INFO info = file->info();
    if (info.samplerate < kLowestFileRate || info.samplerate > kHighestFileRate || info.channels < 1 ||
        info.channels > kMaxChannels) {
        return SF_ERR_UNRECOGNISED_FORMAT;
    }
    // The requested rate is rounded; 44100.4 becomes 44100. A converter is built only when the
    // rounded rate or the channel count differs, otherwise reads go straight to the file.
    const int clientRate = int(std::lround(sampleRate));
    if (clientRate != info.samplerate || channels != info.channels) {
        AVChannelLayout in{};
        AVChannelLayout out{};
        av_channel_layout_default(&in, info.channels);
        av_channel_layout_default(&out, channels);
        SwrContext* raw = nullptr;
        // Both sides are interleaved S16, so only the rate and the default channel layouts change.
        int status = swr_alloc_set_opts2(&raw, &out, AV_SAMPLE_FMT_S16, clientRate, &in, AV_SAMPLE_FMT_S16,
                                         info.samplerate, 0, nullptr);
        platform::SwrContextPtr converter(raw);
        av_channel_layout_uninit(&in);
        av_channel_layout_uninit(&out);
        if (status >= 0) {
            status = swr_init(converter.get());
        }
        if (status < 0) {
            return status;
        }
        m_converter = std::move(converter);
    }
    m_extAFRef = std::move(*file);
    m_fileFrames = info.frames;
    m_fileChannels = info.channels;
    // Example: asking for 22050 from a 44100 file gives 0.5.
    m_extAFRateRatio = sampleRate / double(info.samplerate);
    m_extAFNumChannels = channels;
    return 0;
}

void EAFRead::closeFile()
{
    std::scoped_lock lock(m_mutex);
    m_converter.reset();
    m_extAFRef.reset();
    m_fileFrames = 0;
}

std::int64_t EAFRead::fileNumFrames() const
{
    std::scoped_lock lock(m_mutex);
    return m_extAFRef ? m_fileFrames : 0;
}

// Drains what the converter holds before reading more source. It reads up to kSourceChunk file
// frames only when the converter is empty, and at end of file flushes the converter until nothing
// comes out. Fewer frames than asked come back only at the end. Example: 4096 source frames at
// 44100 to 22050 give about 2048 frames.
std::int64_t EAFRead::convert(std::int16_t* out, std::int64_t frames)
{
    std::int64_t produced = 0;
    while (produced < frames) {
        auto* outPtr = reinterpret_cast<std::uint8_t*>(out + produced * m_extAFNumChannels);
        // Caps one swr_convert call at kSourceChunk × 64 frames.
        const int room = int(std::min<std::int64_t>(frames - produced, kSourceChunk * 64));
        // What the converter already holds comes first, so nothing piles up inside it.
        const std::uint8_t* none = nullptr;
        int got = swr_convert(m_converter.get(), &outPtr, room, &none, 0);
        if (got == 0 && !m_sourceDrained) {
            m_sourceBuffer.resize(std::size_t(kSourceChunk * m_fileChannels));
            const sf_count_t read = sf_readf_short(m_extAFRef->get(), m_sourceBuffer.data(), kSourceChunk);
            if (read < 0) {
                return -1;
            }
            if (read == 0) {
                m_sourceDrained = true;
                continue;
            }
            const auto* inPtr = reinterpret_cast<const std::uint8_t*>(m_sourceBuffer.data());
            got = swr_convert(m_converter.get(), &outPtr, room, &inPtr, int(read));
        } else if (got == 0) {
            // The end of the file: what the converter still holds back.
            got = swr_convert(m_converter.get(), &outPtr, room, nullptr, 0);
            if (got == 0) {
                break;
            }
        }
        if (got < 0) {
            return -1;
        }
        produced += got;
    }
    return produced;
}

std::int64_t EAFRead::readInterleaved(std::int16_t* out, std::int64_t frames)
{
    if (m_converter) {
        return convert(out, frames);
    }
    // No converter means the file already has the requested rate and channels.
    const sf_count_t read = sf_readf_short(m_extAFRef->get(), out, frames);
    return read < 0 ? -1 : std::int64_t(read);
}

// Reads interleaved pieces and splits them into per-channel buffers. A null entry skips that
// channel, and a null array skips all copying while still consuming frames. Frames past what was
// read are zero-filled, and a short read sets m_extAFReachedEOF.
std::int64_t EAFRead::readShortsConsecutive(std::int64_t frames, std::int16_t* const* buffers)
{
    std::scoped_lock lock(m_mutex);
    if (!m_extAFRef) {
        return -1;
    }
    if (frames <= 0) {
        return 0;
    }
    const int channels = m_extAFNumChannels;
    // In pieces, so a large request needs no large scratch buffer.
    std::vector<std::int16_t> interleaved(std::size_t(std::min(frames, kScratchFrames) * channels));
    std::int64_t read = 0;
    while (read < frames) {
        // Example: 150000 frames are read as 65536, 65536 and 18928.
        const std::int64_t want = std::min(frames - read, kScratchFrames);
        const std::int64_t got = readInterleaved(interleaved.data(), want);
        if (got < 0) {
            return -1;
        }
        for (int c = 0; c < channels && buffers; ++c) {
            if (std::int16_t* buffer = buffers[c]) {
                for (std::int64_t i = 0; i < got; ++i) {
                    buffer[read + i] = interleaved[std::size_t(i * channels + c)];
                }
            }
        }
        read += got;
        // A short piece means the end of the file, so no further reads are tried.
        if (got < want) {
            break;
        }
    }
    for (int c = 0; c < channels && buffers; ++c) {
        if (std::int16_t* buffer = buffers[c]) {
            std::fill(buffer + read, buffer + frames, std::int16_t(0));
        }
    }
    if (read < frames) {
        m_extAFReachedEOF = true;
    }
    return read;
}

std::int64_t EAFRead::readFloatsConsecutive(std::int64_t frames, float* const* buffers)
{
    // Not locked itself: each readShortsConsecutive call locks, so the pieces are separate locked
    // reads.
    const int channels = std::max(m_extAFNumChannels, 1);
    const std::int64_t piece = std::clamp<std::int64_t>(frames, 1, kScratchFrames);
    std::vector<std::vector<std::int16_t>> shorts(std::size_t(channels),
                                                  std::vector<std::int16_t>(std::size_t(piece), 0));
    std::vector<std::int16_t*> pointers;
    pointers.reserve(shorts.size());
    for (auto& s : shorts) {
        pointers.push_back(s.data());
    }
    // -32768 maps to -1.0, and 32767 to just under 1.0.
    constexpr float kScale = 1.0f / 32768.0f;
    std::int64_t read = 0;
    do {
        const std::int64_t want = std::min(frames - read, piece);
        const std::int64_t got = readShortsConsecutive(want, pointers.data());
        if (got < 0) {
            return got;
        }
        // The piece comes back padded with zeros, which pad the caller's buffers too.
        for (int c = 0; c < channels && buffers && want > 0; ++c) {
            if (float* buffer = buffers[c]) {
                std::transform(shorts[std::size_t(c)].begin(), shorts[std::size_t(c)].begin() + want,
                               buffer + read, [](std::int16_t s) { return float(s) * kScale; });
            }
        }
        if (got < want) {
            // Past the piece, the rest of each buffer is zeroed up to frames, and the count
            // actually read is returned.
            for (int c = 0; c < channels && buffers; ++c) {
                if (float* buffer = buffers[c]) {
                    std::fill(buffer + read + want, buffer + frames, 0.0f);
                }
            }
            return read + got;
        }
        read += got;
    } while (read < frames);
    return read;
}
