/*
 * Tests AviWriter by writing small AVI files into a temporary directory and reading them back,
 * either byte by byte through the little-endian helpers below or through libavformat. Each test
 * opens a writer, feeds it chunks through addAudio and addFrame, then calls close, whose result
 * decides whether a file is left at all. The byte checks fix the header at set offsets: in every
 * layout tested, the header list and a JUNK filler end together at 4096, where the movi list
 * starts, and the idx1 index follows the movi list.
 */
#include "recording/aviwriter.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> readAll(const std::string& path)
{
    // A missing file gives an empty vector, so the later b.at calls throw out_of_range rather than
    // returning a value.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t u32(const std::vector<unsigned char>& b, std::size_t at)
{
    // Little-endian, lowest byte first. The top byte is widened before the 24-bit shift because a
    // promoted int cannot hold a byte of 128 or more shifted that far.
    return b.at(at) | (b.at(at + 1) << 8) | (b.at(at + 2) << 16) |
           (static_cast<uint32_t>(b.at(at + 3)) << 24);
}

uint16_t u16(const std::vector<unsigned char>& b, std::size_t at)
{
    return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}

std::string code(const std::vector<unsigned char>& b, std::size_t at)
{
    // The four ASCII characters at at, as used for RIFF chunk and list identifiers.
    return {reinterpret_cast<const char*>(b.data() + at), 4};
}

class AviWriterTest : public ::testing::Test
{
  protected:
    // Full path of name inside the per-test temporary directory, which is deleted together with
    // the fixture.
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    QTemporaryDir dir;
    // Mono, 16-bit, 22050 Hz audio, matching the audio stream format fields that the first test
    // checks.
    const AviWriterAudio phoneAudio{1, 16, 22050};
};

// An expected value at a byte offset in the written file.
struct Field
{
    std::size_t offset;
    uint32_t value;
};

TEST_F(AviWriterTest, HeaderWithAudioMatchesTheLayout)
{
    const std::string file = path("a.avi");
    auto writer = AviWriter::open(file, 360, 270, "MJPG", 10, &phoneAudio);
    ASSERT_TRUE(writer);
    // One second of sound is 22050 two-byte samples. The odd-length frame is padded to 1004 bytes
    // on disk.
    const std::vector<char> second(44100, 1);
    const std::vector<char> frame(1001, 2);
    ASSERT_TRUE(writer->addAudio(second.data(), second.size()));
    ASSERT_TRUE(writer->addFrame(frame.data(), frame.size()));
    ASSERT_TRUE(writer->addFrame(frame.data(), frame.size()));
    ASSERT_TRUE(writer->close());

    const auto b = readAll(file);
    // Buffer size for an uncompressed 24-bit 360x270 frame, 291600 bytes, which is expected in the
    // main header and in both the video stream header and its format.
    const uint32_t frameBytes = 360 * 270 * 3;
    const std::vector<std::pair<std::size_t, const char*>> codes = {
        {0, "RIFF"},    {8, "AVI "},    {12, "LIST"},  {20, "hdrl"},  {24, "avih"},  {88, "LIST"},
        {96, "strl"},   {100, "strh"},  {108, "vids"}, {112, "MJPG"}, {164, "strf"}, {188, "MJPG"},
        {212, "LIST"},  {220, "strl"},  {224, "strh"}, {232, "auds"}, {288, "strf"}, {314, "JUNK"},
        {4096, "LIST"}, {4104, "movi"}, {4108, "01wb"}};
    for (const auto& [at, text] : codes) {
        EXPECT_EQ(code(b, at), text) << "at " << at;
    }
    // Size fields close over what follows them: 294 at 16 ends the header list at 314, where JUNK
    // starts, and 3774 at 318 runs the filler from 322 to 4096. 100000 is microseconds per frame
    // at 10 fps. The frame counts at 48 and 140 are 2 because the audio chunk is not counted. The
    // movi size adds the movi fourcc to each chunk's eight-byte header and its padded data.
    const std::vector<Field> ints = {
        {4, static_cast<uint32_t>(b.size() - 8)},
        {16, 294},
        {28, 56},
        {32, 100000},
        {36, frameBytes},
        {40, 0},
        {44, 16},
        {48, 2},
        {52, 0},
        {56, 2},
        {60, frameBytes},
        {64, 360},
        {68, 270},
        {72, 0},
        {76, 0},
        {80, 0},
        {84, 0},
        {92, 116},
        {104, 56},
        {116, 0},
        {120, 0},
        {124, 0},
        {128, 1},
        {132, 10},
        {136, 0},
        {140, 2},
        {144, frameBytes},
        {148, 0},
        {152, 0},
        {156, 0},
        {160, 0},
        {168, 40},
        {172, 40},
        {176, 360},
        {180, 270},
        {192, frameBytes},
        {196, 0},
        {200, 0},
        {204, 0},
        {208, 0},
        {216, 94},
        {228, 56},
        {236, 1},
        {240, 0},
        {244, 0},
        {248, 0},
        {252, 1},
        {256, 22050},
        {260, 0},
        {264, 22050}, // one second: counted in samples, not in bytes
        {268, 44100},
        {272, 0xFFFFFFFFu},
        {276, 2},
        {280, 0},
        {284, 0},
        {292, 18},
        {300, 22050},
        {304, 44100},
        {318, 3774},
        {4100, static_cast<uint32_t>(4 + (8 + 44100) + 2 * (8 + 1004))},
    };
    for (const auto& f : ints) {
        EXPECT_EQ(u32(b, f.offset), f.value) << "at " << f.offset;
    }
    // 16-bit fields: 1 plane and 24 bits per pixel for video, then PCM format tag 1, one channel,
    // block align 2, 16 bits and no extra format bytes.
    const std::vector<Field> shorts = {{184, 1}, {186, 24}, {296, 1}, {298, 1},
                                       {308, 2}, {310, 16}, {312, 0}};
    for (const auto& f : shorts) {
        EXPECT_EQ(u16(b, f.offset), f.value) << "at " << f.offset;
    }
    const std::string filler = "JUNK IN THE CHUNK! ";
    // The filler text repeats from just after the JUNK header up to the movi list.
    for (std::size_t at = 322; at < 4096; ++at) {
        ASSERT_EQ(b[at], filler[(at - 322) % filler.size()]) << "at " << at;
    }
}

TEST_F(AviWriterTest, SilentFileHasOneStreamAndALongerFiller)
{
    const std::string file = path("silent.avi");
    auto writer = AviWriter::open(file, 360, 240, "MJPG", 10, nullptr);
    ASSERT_TRUE(writer);
    // Audio on a writer opened without audio is refused, and that refusal also makes close fail
    // and leave no file behind.
    EXPECT_FALSE(writer->addAudio("abcd", 4));
    EXPECT_FALSE(writer->close()); // audio on a silent file is a caller error, reported
    EXPECT_FALSE(std::filesystem::exists(file));

    // The same path can be opened again after the failed close.
    writer = AviWriter::open(file, 360, 240, "MJPG", 10, nullptr);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->close());
    const auto b = readAll(file);
    // With one stream the header list ends at 212, so the JUNK filler grows to 3876 bytes and
    // still ends at 4096. The stream count at 56 is 1.
    EXPECT_EQ(u32(b, 16), 192u);
    EXPECT_EQ(u32(b, 56), 1u);
    EXPECT_EQ(code(b, 212), "JUNK");
    EXPECT_EQ(u32(b, 216), 3876u);
    EXPECT_EQ(b[220], 'J');
    EXPECT_EQ(code(b, 4096), "LIST");
}

TEST_F(AviWriterTest, EmptyFileHasAnEmptyMoviListAndIndex)
{
    const std::string file = path("empty.avi");
    auto writer = AviWriter::open(file, 360, 240, "MJPG", 10, &phoneAudio);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->close());
    const auto b = readAll(file);
    // 4096 bytes of header, 12 for a movi list that holds only its fourcc, and 8 for an idx1
    // header with no entries.
    ASSERT_EQ(b.size(), 4116u);
    EXPECT_EQ(u32(b, 4), 4108u);
    EXPECT_EQ(u32(b, 4100), 4u);
    EXPECT_EQ(code(b, 4108), "idx1");
    EXPECT_EQ(u32(b, 4112), 0u);
    // The video frame counts and the audio length all stay zero.
    EXPECT_EQ(u32(b, 48), 0u);
    EXPECT_EQ(u32(b, 140), 0u);
    EXPECT_EQ(u32(b, 264), 0u);
}

TEST_F(AviWriterTest, ChunksArePaddedAndIndexedInFileOrder)
{
    const std::string file = path("pad.avi");
    auto writer = AviWriter::open(file, 8, 8, "MJPG", 10, &phoneAudio);
    ASSERT_TRUE(writer);
    // Mixed kinds and lengths, more than one growth step of the index.
    struct Chunk
    {
        bool audio;
        std::size_t length;
        uint32_t stored;
    };
    // The stored sizes show data rounded up to a multiple of four; a zero-length audio chunk stays
    // empty.
    const std::vector<Chunk> pattern = {
        {false, 1000, 1000}, {false, 1001, 1004}, {true, 1002, 1004}, {false, 1003, 1004}, {true, 0, 0}};
    std::vector<Chunk> written;
    const std::vector<char> data(1003, 'x');
    // 1030 chunks are 206 rounds of the pattern, 618 of them video.
    for (int i = 0; i < 1030; ++i) {
        const Chunk& c = pattern[i % pattern.size()];
        ASSERT_TRUE(c.audio ? writer->addAudio(data.data(), c.length)
                            : writer->addFrame(data.data(), c.length));
        written.push_back(c);
    }
    ASSERT_TRUE(writer->close());

    const auto b = readAll(file);
    // Chunks start right after the movi fourcc and follow one another with no gaps, each padded
    // with zero bytes.
    std::size_t chunkAt = 4108;
    std::size_t indexAt = 0;
    uint32_t videoFrames = 0;
    for (const Chunk& c : written) {
        EXPECT_EQ(code(b, chunkAt), c.audio ? "01wb" : "00dc");
        ASSERT_EQ(u32(b, chunkAt + 4), c.stored);
        for (std::size_t pad = c.length; pad < c.stored; ++pad) {
            ASSERT_EQ(b[chunkAt + 8 + pad], 0);
        }
        chunkAt += 8 + c.stored;
        videoFrames += c.audio ? 0 : 1;
    }
    ASSERT_EQ(code(b, chunkAt), "idx1");
    // The movi size counts from its fourcc at 4104 up to the index.
    EXPECT_EQ(u32(b, 4100), chunkAt - 4104);
    EXPECT_EQ(u32(b, chunkAt + 4), 16 * written.size());
    indexAt = chunkAt + 8;
    // Index offsets are relative to the movi fourcc, so the first chunk is at 4. Every entry,
    // audio included, carries flag 16 and the padded size.
    uint32_t offset = 4;
    for (const Chunk& c : written) {
        EXPECT_EQ(code(b, indexAt), c.audio ? "01wb" : "00dc");
        EXPECT_EQ(u32(b, indexAt + 4), 16u);
        EXPECT_EQ(u32(b, indexAt + 8), offset);
        EXPECT_EQ(u32(b, indexAt + 12), c.stored);
        offset += c.stored + 8;
        indexAt += 16;
    }
    EXPECT_EQ(indexAt, b.size());
    // Both frame counts equal the video chunks only, three in each round of five.
    EXPECT_EQ(u32(b, 48), videoFrames);
    EXPECT_EQ(u32(b, 140), videoFrames);
}

TEST_F(AviWriterTest, WriteFailureIsReportedNotSwallowed)
{
    // Opening /dev/full succeeds, but its writes fail, so the loop stops at the first failed
    // addFrame.
    auto writer = AviWriter::open("/dev/full", 360, 240, "MJPG", 10, &phoneAudio);
    ASSERT_TRUE(writer);
    const std::vector<char> big(1 << 20, 'x');
    bool ok = true;
    for (int i = 0; i < 4 && ok; ++i) {
        ok = writer->addFrame(big.data(), big.size());
    }
    // close must still report the failure with a message. The path is expected to survive,
    // although a failed close elsewhere leaves no file.
    const auto closed = writer->close();
    EXPECT_FALSE(closed);
    EXPECT_FALSE(closed.errorMessage().isEmpty());
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

TEST_F(AviWriterTest, UnopenableFileGivesNull)
{
    // A missing folder and a codec code shorter than four characters both give a null writer.
    EXPECT_FALSE(AviWriter::open(path("no/such/folder/x.avi"), 360, 240, "MJPG", 10, nullptr));
    EXPECT_FALSE(AviWriter::open(path("x.avi"), 360, 240, "MJ", 10, nullptr));
}

// Encodes a 64x48 JPEG whose hue changes with index, so consecutive frames differ.
QByteArray jpegFrame(int index)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((index * 7) % 360, 200, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 40);
    return bytes;
}

// Thirteen seconds as the export writes them: one second of sound before every tenth frame.
TEST_F(AviWriterTest, ThirteenSecondMovieReadsBackAsMotionJpegWithPcm)
{
    const std::string file = path("movie.avi");
    auto writer = AviWriter::open(file, 64, 48, "MJPG", 10, &phoneAudio);
    ASSERT_TRUE(writer);
    const std::vector<char> second(44100, 0);
    // 130 frames at 10 fps, with one second of audio before every tenth frame, give 13 seconds in
    // both streams.
    for (int i = 0; i < 130; ++i) {
        if (i % 10 == 0) {
            ASSERT_TRUE(writer->addAudio(second.data(), second.size()));
        }
        const QByteArray jpeg = jpegFrame(i);
        ASSERT_TRUE(writer->addFrame(jpeg.constData(), static_cast<std::size_t>(jpeg.size())));
    }
    ASSERT_TRUE(writer->close());

    AVFormatContext* ctx = nullptr;
    ASSERT_EQ(avformat_open_input(&ctx, file.c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(ctx, nullptr), 0);
    ASSERT_EQ(ctx->nb_streams, 2u);
    const AVStream* video = ctx->streams[0];
    const AVStream* audio = ctx->streams[1];
    EXPECT_EQ(video->codecpar->codec_id, AV_CODEC_ID_MJPEG);
    EXPECT_EQ(video->codecpar->width, 64);
    EXPECT_EQ(video->nb_frames, 130);
    EXPECT_EQ(av_q2d(video->avg_frame_rate), 10.0);
    EXPECT_EQ(audio->codecpar->codec_id, AV_CODEC_ID_PCM_S16LE);
    EXPECT_EQ(audio->codecpar->sample_rate, 22050);
    // The audio length is counted in samples: 13 seconds of 22050.
    EXPECT_EQ(audio->nb_frames, 13 * 22050);
    EXPECT_NEAR(static_cast<double>(ctx->duration) / AV_TIME_BASE, 13.0, 0.01);

    int64_t audioBytes = 0;
    int videoPackets = 0;
    AVPacket* pkt = av_packet_alloc();
    // Reads every packet. The audio must total 13 seconds at 44100 bytes a second, and the video
    // must give one packet per frame.
    while (av_read_frame(ctx, pkt) >= 0) {
        if (pkt->stream_index == 1) {
            audioBytes += pkt->size;
        } else {
            ++videoPackets;
        }
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&ctx);
    EXPECT_EQ(audioBytes, 13 * 44100);
    EXPECT_EQ(videoPackets, 130);
}

} // namespace
