#pragma once

#include "platform/foundation/result.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Sound carried beside the pictures: interleaved signed PCM.
struct AviWriterAudio
{
    int channels = 1;
    int bits = 16;
    int samplesPerSecond = 22050;
};
using avi_writer_audio_t = AviWriterAudio;

// Streams a RIFF AVI with one Motion JPEG video stream and, optionally, one PCM audio stream.
// Chunks go straight to the file; only a four-byte index entry per chunk stays in memory, and
// the sizes and counts are patched by seeking back when the file is closed. The header area is
// padded so that the "movi" list always starts at offset 4096.
//
// Every write is checked: after a failure the writer stops writing, close() reports it and
// removes the damaged file. One thread at a time.
class AviWriter
{
  public:
    // Null when the file cannot be created. `codec` must hold at least four characters
    // ("MJPG"); `audio` null means a silent file.
    [[nodiscard]] static std::unique_ptr<AviWriter> open(const std::string& path, int width, int height,
                                                         const std::string& codec, int framesPerSecond,
                                                         const AviWriterAudio* audio);
    ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    // One complete JPEG image as one video chunk.
    [[nodiscard]] bool addFrame(const void* bytes, std::size_t length);
    // Raw PCM bytes as one audio chunk (ignored-and-failed on a silent file).
    [[nodiscard]] bool addAudio(const void* bytes, std::size_t length);
    // Writes the index and the final header values and closes the file. A failure of any write
    // along the way is reported with its reason (the file is then removed). Further calls only
    // report the same outcome again.
    [[nodiscard]] platform::Result<void> close();

    bool failed() const { return mFailed; }
    int videoFrames() const { return static_cast<int>(mVideoLength); }

    static constexpr long kMoviListOffset = 4096;

  private:
    AviWriter() = default;

    bool addChunk(const char* code, const void* bytes, std::size_t length, bool isAudio);
    void write_int(uint32_t value);
    void write_short(uint32_t value);
    void write_chars_bin(const char* chars, std::size_t n);
    void write_chars(const char* chars);
    void write_zeros(std::size_t n);
    void write_avi_header_chunk();
    void write_stream_header(const char type[4], const char handler[4], uint32_t rate, uint32_t length,
                             uint32_t suggestedBufferSize, uint32_t quality, uint32_t sampleSize);
    long beginSizedChunk(const char* code);
    void patchSize(long sizeFieldPosition);
    long position();
    void seekTo(long position);
    void fail(const std::string& what);
    [[nodiscard]] platform::Result<void> outcome() const;

    std::FILE* mFile = nullptr;
    std::string mPath;
    bool mFailed = false;
    bool mClosed = false;
    std::string mError;

    int mWidth = 0;
    int mHeight = 0;
    char mHandler[4] = {};
    uint32_t mMicroSecPerFrame = 0;
    uint32_t mRate = 0;
    bool mHasAudio = false;
    AviWriterAudio mAudio;

    uint32_t mVideoLength = 0;      // frames
    uint64_t mAudioStoredBytes = 0; // padding included
    long mMoviSizePosition = 0;
    std::vector<uint32_t> mIndex; // stored size per chunk, top bit set for audio
};
