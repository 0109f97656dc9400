#pragma once

#include "platform/foundation/result.h"

#include <cstdint>
#include <string>

// A sound stream's format, as a file or an encoder describes it.
struct AudioStreamDescription
{
    double sampleRate = 0;
    uint32_t formatId = 0;
    uint32_t formatFlags = 0;
    uint32_t bytesPerPacket = 0;
    uint32_t framesPerPacket = 0;
    uint32_t bytesPerFrame = 0;
    uint32_t channelsPerFrame = 0;
    uint32_t bitsPerChannel = 0;

    friend bool operator==(const AudioStreamDescription&, const AudioStreamDescription&) = default;
};

// Converts a sound file into another audio format, streaming through one small buffer.
// Synchronous, on the caller's thread; calls on different threads share nothing.
class ConvertAudioUtils
{
  public:
    // Four-character format identifiers.
    static constexpr uint32_t kFormatAAC = 0x61616320;       // 'aac '
    static constexpr uint32_t kFormatLinearPCM = 0x6C70636D; // 'lpcm'
    static constexpr uint32_t kFormatIMA4 = 0x696D6134;      // 'ima4'
    // File types.
    static constexpr uint32_t kFileTypeCAF = 0x63616666;  // 'caff'
    static constexpr uint32_t kFileTypeWAVE = 0x57415645; // 'WAVE'
    // Linear PCM flags: signed integer and packed (12), big-endian too (14).
    static constexpr uint32_t kFlagsLittleEndianPCM = 12;
    static constexpr uint32_t kFlagsBigEndianPCM = 14;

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

// The format of the sound in a file: its first stream this program can decode.
[[nodiscard]] platform::Result<AudioStreamDescription> GetFormatFromInputFile(const std::string& inputPath);

struct ConvertFormats
{
    AudioStreamDescription input;
    AudioStreamDescription output;
};
// The input file's format and the output format a conversion into `formatId` in a file of
// `fileType` gives. Format 0 picks one: with a sample rate above 0 the input's format at that
// rate, otherwise IMA4 for a linear PCM input and linear PCM for any other. The output keeps the
// input's rate and channels; linear PCM takes `pcmBitDepth` bits (16 when 0).
[[nodiscard]] platform::Result<ConvertFormats>
ConstructOutputFormatFromArgs(const std::string& inputPath, uint32_t fileType, uint32_t formatId,
                              double sampleRate, int pcmBitDepth);
// Copies the sound of the input into a new file of `fileType` in `outputFormat`, replacing
// what was there; a bit rate above 0 is the encoder's. AAC always goes into an MP4 audio file.
// A failure leaves no output file behind.
[[nodiscard]] platform::Result<void> ConvertFile(const std::string& inputPath,
                                                 const AudioStreamDescription& inputFormat,
                                                 const std::string& outputPath, uint32_t fileType,
                                                 const AudioStreamDescription& outputFormat, int64_t bitRate);
