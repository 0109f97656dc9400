#pragma once

#include "platform/audio/soundfile.h"
#include "platform/ffmpeg/ffmpegptr.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// Reads a sound file as 16-bit samples at a sample rate and channel count of the caller's choice
// (the client format), converting rate and channels on the way. Reads are consecutive from the
// start of the file. One thread at a time, except fileNumFrames, which may be asked from any.
class EAFRead
{
  public:
    EAFRead();
    ~EAFRead();
    EAFRead(const EAFRead&) = delete;
    EAFRead& operator=(const EAFRead&) = delete;

    // 0 on success; otherwise a non-zero status (the file's error, or -1 for a bad argument or a
    // file that is not a regular one) and no file stays open. A file whose rate is not one sound
    // files use (8 kHz to 192 kHz) is refused as unrecognised.
    [[nodiscard]] int openFileForRead(const QString& path, double sampleRate, int channels);
    void closeFile();
    // Reads up to `frames` client frames; buffers[c] (for each client channel, may be null)
    // receives channel c, followed by zeros up to `frames`. The number of frames read, or -1
    // without an open file or on a read failure.
    [[nodiscard]] std::int64_t readShortsConsecutive(std::int64_t frames, std::int16_t* const* buffers);
    // The same as floats, each 16-bit sample times 1/32768.
    [[nodiscard]] std::int64_t readFloatsConsecutive(std::int64_t frames, float* const* buffers);
    // The file's length in frames at its own rate; 0 without a file.
    [[nodiscard]] std::int64_t fileNumFrames() const;

    [[nodiscard]] int extAFNumChannels() const { return m_extAFNumChannels; }
    // Client rate divided by the file's rate.
    [[nodiscard]] double extAFRateRatio() const { return m_extAFRateRatio; }
    [[nodiscard]] bool extAFReachedEOF() const { return m_extAFReachedEOF; }

  private:
    // Interleaved client frames into `out`; the count produced, or -1 on a failure.
    [[nodiscard]] std::int64_t readInterleaved(std::int16_t* out, std::int64_t frames);
    [[nodiscard]] std::int64_t convert(std::int16_t* out, std::int64_t frames);

    mutable std::mutex m_mutex;
    std::optional<platform::SoundFile> m_extAFRef;
    platform::SwrContextPtr m_converter;
    std::int64_t m_fileFrames = 0;
    int m_fileChannels = 0;
    int m_extAFNumChannels = 0;
    double m_extAFRateRatio = 1.0;
    bool m_extAFReachedEOF = false;
    bool m_sourceDrained = false;
    std::vector<std::int16_t> m_sourceBuffer;
};
