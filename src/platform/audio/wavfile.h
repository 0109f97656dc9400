#pragma once

#include "platform/audio/audiodevice.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace platform {

// Whole sound files in and out, as 16-bit samples.
class WavFile
{
  public:
    // Reads any file libsndfile knows; several channels are kept interleaved.
    [[nodiscard]] static bool read(const QString& path, std::vector<std::int16_t>* samples,
                                   AudioFormat* format, QString* error);
    // Writes a 16-bit PCM WAV file.
    [[nodiscard]] static bool write(const QString& path, const std::int16_t* samples, std::size_t frames,
                                    const AudioFormat& format, QString* error);
};

} // namespace platform
