#pragma once

#include "platform/audio/audiodevice.h"
#include "platform/foundation/result.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace platform {

// Whole sound files in and out, as 16-bit samples.
class WavFile
{
  public:
    struct Contents
    {
        std::vector<std::int16_t> samples; // several channels interleaved
        AudioFormat format;
    };

    // Reads any regular file libsndfile knows, as far as its data really goes: the frame count
    // of the header is never trusted.
    [[nodiscard]] static Result<Contents> read(const QString& path);
    // Writes a 16-bit PCM WAV file.
    [[nodiscard]] static Result<void> write(const QString& path, const std::int16_t* samples,
                                            std::size_t frames, const AudioFormat& format);
};

} // namespace platform
