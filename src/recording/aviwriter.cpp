/*
 * Writes a RIFF AVI file in one pass. open() checks the arguments, writes the RIFF and header area
 * with zero sizes and opens the movi list at kMoviListOffset. addFrame and addAudio append chunks
 * and keep one stored size per chunk in mIndex. close() patches the sizes, writes the idx1 index
 * and rewrites the header with the final counts. All output goes through write_chars_bin, which
 * stops writing after the first failure, and position and seekTo do nothing once failed, so a
 * failed writer reaches close() without touching the file further.
 */
#include "recording/aviwriter.h"

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// Marks an audio entry in the top bit of an index entry; stored sizes stay below 0x7FFFFFF4, so
// the bit never mixes with a size.
constexpr uint32_t kAudioFlag = 0x80000000u;
constexpr uint32_t kKeyFrame = 0x10;
constexpr std::size_t kIndexGrowth = 1024;
// Repeated to fill the JUNK chunk that pads the header area; the length leaves out the terminator.
constexpr char kFiller[] = "JUNK IN THE CHUNK! ";
constexpr std::size_t kFillerLength = sizeof(kFiller) - 1;

} // namespace

std::unique_ptr<AviWriter> AviWriter::open(const std::string& path, int width, int height,
                                           const std::string& codec, int framesPerSecond,
                                           const AviWriterAudio* audio)
{
    // Only the first four characters of codec are copied into mHandler. Bad sizes or rate return
    // null before any file exists.
    if (codec.size() < 4 || width <= 0 || height <= 0 || framesPerSecond <= 0) {
        return nullptr;
    }
    // Bits must be a whole number of bytes, because the block alignment divides them by 8.
    if (audio &&
        (audio->channels <= 0 || audio->bits <= 0 || audio->bits % 8 != 0 || audio->samplesPerSecond <= 0)) {
        return nullptr;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb+");
    if (!file) {
        return nullptr;
    }
    std::unique_ptr<AviWriter> writer(new AviWriter);
    writer->mFile = file;
    writer->mPath = path;
    writer->mWidth = width;
    writer->mHeight = height;
    std::memcpy(writer->mHandler, codec.data(), 4);
    // Integer division: 10 fps gives 100000 microseconds, 3 fps gives 333333.
    writer->mMicroSecPerFrame = static_cast<uint32_t>(1000000 / framesPerSecond);
    writer->mRate = static_cast<uint32_t>(framesPerSecond);
    writer->mHasAudio = audio != nullptr;
    if (audio) {
        writer->mAudio = *audio;
    }
    writer->mIndex.reserve(kIndexGrowth);

    // The RIFF size at offset 4 stays 0 until close(). The header chunk starts at offset 12, right
    // after "AVI ", where close() seeks back to rewrite it.
    writer->write_chars_bin("RIFF", 4);
    writer->write_int(0);
    writer->write_chars_bin("AVI ", 4);
    writer->write_avi_header_chunk();
    writer->write_chars_bin("LIST", 4);
    // The header area ends exactly at kMoviListOffset, so this size field sits at 4100; close()
    // patches it there.
    writer->mMoviSizePosition = writer->position();
    writer->write_int(0);
    writer->write_chars_bin("movi", 4);
    return writer;
}

AviWriter::~AviWriter()
{
    // A writer dropped without close() leaves the file as it stands (sizes still zero), which is
    // what an interrupted export leaves behind; the caller decides what to do with it.
    if (mFile) {
        std::fclose(mFile);
    }
}

bool AviWriter::addFrame(const void* bytes, std::size_t length)
{
    return addChunk("00dc", bytes, length, false);
}

bool AviWriter::addAudio(const void* bytes, std::size_t length)
{
    // Fails the whole writer, not just this call: every later add returns false, and close()
    // reports the error and removes the file.
    if (!mHasAudio) {
        fail("audio chunk given to a silent file");
        return false;
    }
    return addChunk("01wb", bytes, length, true);
}

bool AviWriter::addChunk(const char* code, const void* bytes, std::size_t length, bool isAudio)
{
    if (mClosed || mFailed) {
        return false;
    }
    // The limit keeps the length plus up to three padding bytes inside uint32_t and below the
    // audio flag.
    if (length > 0x7FFFFFF0u || (length > 0 && !bytes)) {
        fail("chunk too large or without data");
        return false;
    }
    // Capacity grows in steps of kIndexGrowth entries rather than by the vector's own growth.
    if (mIndex.size() == mIndex.capacity()) {
        mIndex.reserve(mIndex.capacity() + kIndexGrowth);
    }
    // Data is padded to a multiple of four. For example, 5 bytes give padding 3 and a stored size
    // of 8, and the chunk header records the padded size.
    const std::size_t padding = length % 4 == 0 ? 0 : 4 - length % 4;
    const auto stored = static_cast<uint32_t>(length + padding);
    // The entry is pushed before the write, so a chunk whose write fails still has one; a failed
    // writer never writes the index, though.
    mIndex.push_back(isAudio ? (stored | kAudioFlag) : stored);

    write_chars_bin(code, 4);
    write_int(stored);
    if (length > 0 && !mFailed && std::fwrite(bytes, 1, length, mFile) != length) {
        fail("cannot write chunk data");
    }
    write_zeros(padding);

    // Audio is counted in stored bytes, padding included, and later divided by the block alignment
    // for the stream length. Video counts chunks as frames.
    if (isAudio) {
        mAudioStoredBytes += stored;
    } else {
        ++mVideoLength;
    }
    return !mFailed;
}

platform::Result<void> AviWriter::close()
{
    // A second close() writes nothing and repeats the first outcome.
    if (mClosed) {
        return outcome();
    }
    mClosed = true;
    if (!mFailed) {
        // The movi size covers everything after its size field: "movi" and every chunk.
        patchSize(mMoviSizePosition);

        write_chars_bin("idx1", 4);
        const long indexSizePosition = position();
        write_int(0);
        // idx1 offsets count from the "movi" fourcc, so the first chunk sits at 4. Each chunk adds
        // its 8-byte header plus its stored size: after a 1000-byte frame, the next entry is at
        // 1012.
        uint32_t offset = 4;
        for (uint32_t entry : mIndex) {
            const bool isAudio = (entry & kAudioFlag) != 0;
            const uint32_t stored = entry & ~kAudioFlag;
            write_chars_bin(isAudio ? "01wb" : "00dc", 4);
            // Every entry, audio included, is flagged as a key frame.
            write_int(kKeyFrame);
            write_int(offset);
            write_int(stored);
            offset += stored + 8;
        }
        patchSize(indexSizePosition);

        // The header is written again with the final counts; its sizes do not change.
        seekTo(12);
        write_avi_header_chunk();

        // Back to the end so position() gives the total length. The RIFF size leaves out the 8
        // bytes of "RIFF" and its own field.
        if (!mFailed && std::fseek(mFile, 0, SEEK_END) != 0) {
            fail("cannot seek");
        }
        const long length = position();
        seekTo(4);
        write_int(static_cast<uint32_t>(length - 8));
    }
    // fclose runs even after a failure, so the handle is always released. Its error only counts
    // when nothing failed before.
    if (std::fclose(mFile) != 0 && !mFailed) {
        fail("cannot close the file");
    }
    mFile = nullptr;
    // Assigning an empty vector frees the index memory.
    mIndex = {};
    if (mFailed) {
        std::error_code ec;
        // Only a file this writer made is removed (never a device such as /dev/full).
        if (std::filesystem::is_regular_file(mPath, ec)) {
            std::filesystem::remove(mPath, ec);
        }
    }
    return outcome();
}

platform::Result<void> AviWriter::outcome() const
{
    if (mFailed) {
        return platform::failure(QString::fromStdString(mError));
    }
    return {};
}

void AviWriter::write_avi_header_chunk()
{
    // Size of one uncompressed 24-bit frame, used as the maximum bytes per second and the
    // suggested buffer size; 640×480 gives 921600.
    const uint32_t frameBytes = static_cast<uint32_t>(mWidth) * static_cast<uint32_t>(mHeight) * 3;

    const long hdrl = beginSizedChunk("LIST");
    write_chars_bin("hdrl", 4);

    write_chars_bin("avih", 4);
    write_int(56);
    write_int(mMicroSecPerFrame);
    write_int(frameBytes); // maximum bytes per second
    write_int(0);          // padding granularity
    write_int(0x10);       // the file has an index
    // 0 when open() first writes the header; the real frame count when close() rewrites it.
    write_int(mVideoLength);
    write_int(0); // initial frames
    write_int(mHasAudio ? 2 : 1);
    write_int(frameBytes); // suggested buffer size
    write_int(static_cast<uint32_t>(mWidth));
    write_int(static_cast<uint32_t>(mHeight));
    write_zeros(16);

    const long videoList = beginSizedChunk("LIST");
    write_chars_bin("strl", 4);
    write_stream_header("vids", mHandler, mRate, mVideoLength, frameBytes, 0, 0);
    write_chars_bin("strf", 4);
    write_int(40);
    write_int(40); // header size
    write_int(static_cast<uint32_t>(mWidth));
    write_int(static_cast<uint32_t>(mHeight));
    write_short(1);  // planes
    write_short(24); // bits per pixel
    write_chars_bin(mHandler, 4);
    write_int(frameBytes);
    write_zeros(16); // resolutions, colours used, colours important: no palette follows
    patchSize(videoList);

    if (mHasAudio) {
        // Bytes per sample frame: mono 16-bit gives 2, so 22050 Hz makes 44100 bytes per second.
        const uint32_t blockAlign = static_cast<uint32_t>(mAudio.channels * (mAudio.bits / 8));
        const auto rate = static_cast<uint32_t>(mAudio.samplesPerSecond);
        const long audioList = beginSizedChunk("LIST");
        write_chars_bin("strl", 4);
        const char handler[4] = {1, 0, 0, 0};
        // The stream's length counts samples (units of scale/rate), not bytes: a byte count
        // would announce twice the real duration for 16-bit sound.
        write_stream_header("auds", handler, rate, static_cast<uint32_t>(mAudioStoredBytes / blockAlign),
                            blockAlign * rate, 0xFFFFFFFFu, blockAlign);
        write_chars_bin("strf", 4);
        write_int(18);
        write_short(1); // PCM
        write_short(static_cast<uint32_t>(mAudio.channels));
        write_int(rate);
        write_int(blockAlign * rate);
        write_short(blockAlign);
        write_short(static_cast<uint32_t>(mAudio.bits));
        write_short(0); // extra size
        patchSize(audioList);
    }
    patchSize(hdrl);

    // Pads from the end of hdrl up to kMoviListOffset, so the movi list lands at the same offset
    // on the first write and the rewrite. The last copy of the filler text is cut short.
    write_chars_bin("JUNK", 4);
    const long fillerStart = position() + 4;
    const auto fillerLength = static_cast<std::size_t>(kMoviListOffset - fillerStart);
    write_int(static_cast<uint32_t>(fillerLength));
    for (std::size_t done = 0; done < fillerLength;) {
        const std::size_t n = std::min(kFillerLength, fillerLength - done);
        write_chars_bin(kFiller, n);
        done += n;
    }
}

void AviWriter::write_stream_header(const char type[4], const char handler[4], uint32_t rate, uint32_t length,
                                    uint32_t suggestedBufferSize, uint32_t quality, uint32_t sampleSize)
{
    write_chars_bin("strh", 4);
    write_int(56);
    write_chars_bin(type, 4);
    write_chars_bin(handler, 4);
    write_int(0); // flags
    write_int(0); // priority and language
    write_int(0); // initial frames
    // Scale 1 over rate means rate units per second: frames for video, samples for audio.
    write_int(1); // scale
    write_int(rate);
    write_int(0); // start
    write_int(length);
    write_int(suggestedBufferSize);
    write_int(quality);
    write_int(sampleSize);
    write_zeros(8); // frame rectangle
}

long AviWriter::beginSizedChunk(const char* code)
{
    write_chars_bin(code, 4);
    const long sizePosition = position();
    write_int(0);
    return sizePosition;
}

// Writes the byte count from just after the size field to the current position, then returns there
// so writing continues where it was. A field at 20 with the end at 100 gets 76.
void AviWriter::patchSize(long sizeFieldPosition)
{
    if (mFailed) {
        return;
    }
    const long end = position();
    seekTo(sizeFieldPosition);
    write_int(static_cast<uint32_t>(end - sizeFieldPosition - 4));
    seekTo(end);
}

// Little-endian byte by byte, whatever the host's byte order.
void AviWriter::write_int(uint32_t value)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16),
                                    static_cast<unsigned char>(value >> 24)};
    write_chars_bin(reinterpret_cast<const char*>(bytes), 4);
}

void AviWriter::write_short(uint32_t value)
{
    const unsigned char bytes[2] = {static_cast<unsigned char>(value),
                                    static_cast<unsigned char>(value >> 8)};
    write_chars_bin(reinterpret_cast<const char*>(bytes), 2);
}

void AviWriter::write_chars_bin(const char* chars, std::size_t n)
{
    if (!mFailed && n > 0 && std::fwrite(chars, 1, n, mFile) != n) {
        fail("cannot write");
    }
}

void AviWriter::write_chars(const char* chars)
{
    // strnlen caps the length at 255 characters.
    write_chars_bin(chars, strnlen(chars, 255));
}

void AviWriter::write_zeros(std::size_t n)
{
    static const char zeros[16] = {};
    while (n > 0) {
        const std::size_t chunk = std::min(n, sizeof(zeros));
        write_chars_bin(zeros, chunk);
        n -= chunk;
    }
}

long AviWriter::position()
{
    // After a failure, returns 0 without calling ftell. A negative ftell result fails the writer
    // and also gives 0.
    const long pos = mFailed ? 0 : std::ftell(mFile);
    if (pos < 0) {
        fail("cannot tell the file position");
        return 0;
    }
    return pos;
}

void AviWriter::seekTo(long pos)
{
    if (!mFailed && std::fseek(mFile, pos, SEEK_SET) != 0) {
        fail("cannot seek");
    }
}

void AviWriter::fail(const std::string& what)
{
    // Only the first failure's message is kept, with the errno text current at that moment; later
    // failures change nothing.
    if (!mFailed) {
        mFailed = true;
        mError = what + ": " + std::strerror(errno);
    }
}
