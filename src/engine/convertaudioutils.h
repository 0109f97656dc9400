#pragma once

#include "platform/foundation/result.h"

#include <cstdint>
#include <string>

// Converts a sound file into another audio format, streaming through one small buffer.
// Synchronous, on the caller's thread; calls on different threads share nothing.
class ConvertAudioUtils
{
  public:
    // Four-character format identifiers.
    static constexpr uint32_t kFormatAAC = 0x61616320;       // 'aac '
    static constexpr uint32_t kFormatLinearPCM = 0x6C70636D; // 'lpcm'
    static constexpr uint32_t kFormatIMA4 = 0x696D6134;      // 'ima4'

    // AAC at the input's sample rate and channel count, in an MP4 audio (M4A) file whatever the
    // output's name says: AAC cannot be put into a CAF file here. A failure says why, and then
    // no output file is left behind.
    [[nodiscard]] static platform::Result<void> ConvertToAAC(const std::string& inputPath,
                                                             const std::string& outputPath);
    // 16-bit linear PCM in a WAV file.
    [[nodiscard]] static platform::Result<void> ConvertToWAV(const std::string& inputPath,
                                                             const std::string& outputPath);
    [[nodiscard]] static bool IsAACAudioEncoderAvailable();
    [[nodiscard]] static bool IsAudioEncoderAvailable(uint32_t formatId);
};
