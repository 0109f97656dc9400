/*
 * These tests check ConvertAudioUtils and the free functions GetFormatFromInputFile,
 * ConstructOutputFormatFromArgs and ConvertFile. Each test writes a WAV input into a temporary
 * directory and inspects the output with FFmpeg's libavformat and libavcodec. decode() opens a
 * file, records its container name, codec, rate and channel count, and counts every sample its
 * decoder returns, so outputs are judged by what decodes rather than by their bytes. The failure
 * cases check both that an error is returned and that no output file is left behind.
 */
#include "engine/convertaudioutils.h"
#include "support/wavsamples.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

void writeWav(const std::string& path, int sampleRate, int samples)
{
    // The samples form a sawtooth from -10000 to 9600 with a period of 50. A failed ASSERT only
    // returns from writeWav, so the calling test goes on.
    ASSERT_TRUE(WavSamples::write(
        QString::fromStdString(path),
        WavSamples::generate(samples,
                             [](std::int64_t i) { return static_cast<int16_t>((i % 50) * 400 - 10000); }),
        sampleRate));
}

// The defaults mean nothing could be opened or decoded: codec NONE, empty container, zero samples.
struct Decoded
{
    AVCodecID codec = AV_CODEC_ID_NONE;
    std::string container;
    int sampleRate = 0;
    int channels = 0;
    int64_t samples = 0;
};

// Opens a file and decodes its sound completely.
Decoded decode(const std::string& path)
{
    Decoded d;
    AVFormatContext* ctx = nullptr;
    if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0) {
        return d;
    }
    // Stream parameters are filled in before a stream is picked; the result is not checked.
    avformat_find_stream_info(ctx, nullptr);
    d.container = ctx->iformat->name;
    const AVCodec* codec = nullptr;
    // Also hands back the decoder for the chosen stream through `codec`.
    const int stream = av_find_best_stream(ctx, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream >= 0 && codec) {
        AVCodecContext* dec = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(dec, ctx->streams[stream]->codecpar);
        avcodec_open2(dec, codec, nullptr);
        d.codec = codec->id;
        d.sampleRate = dec->sample_rate;
        d.channels = dec->ch_layout.nb_channels;
        AVPacket* pkt = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        bool more = true;
        while (more) {
            // Packets from other streams are skipped. At the end of the file a null packet is sent
            // instead, which drains the decoder so its last frames are counted too.
            more = av_read_frame(ctx, pkt) >= 0;
            if (more && pkt->stream_index != stream) {
                av_packet_unref(pkt);
                continue;
            }
            avcodec_send_packet(dec, more ? pkt : nullptr);
            av_packet_unref(pkt);
            // Frames are received until the decoder wants more input or is drained; nb_samples
            // counts per channel.
            while (avcodec_receive_frame(dec, frame) >= 0) {
                d.samples += frame->nb_samples;
            }
        }
        av_frame_free(&frame);
        av_packet_free(&pkt);
        avcodec_free_context(&dec);
    }
    avformat_close_input(&ctx);
    return d;
}

class ConvertAudioUtilsTest : public ::testing::Test
{
  protected:
    // Every file lives in the temporary directory, which is removed along with the fixture.
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    QTemporaryDir dir;
};

TEST_F(ConvertAudioUtilsTest, RecorderSoundBecomesAacInAnMp4AudioFile)
{
    // One second of sound at 22050 Hz.
    writeWav(path("in.wav"), 22050, 22050);
    const auto converted = ConvertAudioUtils::ConvertToAAC(path("in.wav"), path("out.m4a"));
    ASSERT_TRUE(converted) << converted.errorMessage().toStdString();
    const Decoded d = decode(path("out.m4a"));
    EXPECT_EQ(d.codec, AV_CODEC_ID_AAC);
    // FFmpeg names a single demuxer for the whole MP4 family, so only a substring is checked.
    EXPECT_NE(d.container.find("mp4"), std::string::npos);
    EXPECT_EQ(d.sampleRate, 22050);
    EXPECT_EQ(d.channels, 1);
    // The encoder's priming and last partial frame add at most two frames of 1024.
    EXPECT_GE(d.samples, 22050);
    EXPECT_LE(d.samples, 22050 + 2048);
}

TEST_F(ConvertAudioUtilsTest, WavConversionKeepsEverySample)
{
    writeWav(path("in.wav"), 22050, 12345);
    // The AAC conversion runs first on the same input. 12345 = 12 × 1024 + 57 is no whole number
    // of AAC frames, so the PCM copy must keep the exact count.
    ASSERT_TRUE(ConvertAudioUtils::ConvertToAAC(path("in.wav"), path("mid.m4a")));
    ASSERT_TRUE(ConvertAudioUtils::ConvertToWAV(path("in.wav"), path("copy.wav")));
    const Decoded d = decode(path("copy.wav"));
    EXPECT_EQ(d.codec, AV_CODEC_ID_PCM_S16LE);
    EXPECT_EQ(d.samples, 12345);
}

TEST_F(ConvertAudioUtilsTest, MissingOrUnreadableInputGivesNoAndNoOutput)
{
    const auto missing = ConvertAudioUtils::ConvertToAAC(path("missing.wav"), path("out.m4a"));
    EXPECT_FALSE(missing);
    EXPECT_FALSE(missing.errorMessage().isEmpty());
    // A failed conversion leaves no output file.
    EXPECT_FALSE(std::filesystem::exists(path("out.m4a")));

    {
        // Text with no WAV header, so it cannot be read as sound.
        std::FILE* f = std::fopen(path("junk.wav").c_str(), "wb");
        std::fputs("not a sound file at all", f);
        std::fclose(f);
    }
    EXPECT_FALSE(ConvertAudioUtils::ConvertToAAC(path("junk.wav"), path("out2.m4a")));
    EXPECT_FALSE(std::filesystem::exists(path("out2.m4a")));

    writeWav(path("in.wav"), 22050, 100);
    // The output directory does not exist.
    EXPECT_FALSE(ConvertAudioUtils::ConvertToAAC(path("in.wav"), path("no/such/dir/out.m4a")));
}

TEST_F(ConvertAudioUtilsTest, SilentInputGivesAnEmptyFileAndYes)
{
    // A WAV with no samples still converts: the result exists and decodes to nothing.
    writeWav(path("empty.wav"), 22050, 0);
    ASSERT_TRUE(ConvertAudioUtils::ConvertToAAC(path("empty.wav"), path("empty.m4a")));
    EXPECT_TRUE(std::filesystem::exists(path("empty.m4a")));
    EXPECT_EQ(decode(path("empty.m4a")).samples, 0);
}

TEST_F(ConvertAudioUtilsTest, EncoderAvailability)
{
    EXPECT_TRUE(ConvertAudioUtils::IsAACAudioEncoderAvailable());
    EXPECT_TRUE(ConvertAudioUtils::IsAudioEncoderAvailable(ConvertAudioUtils::kFormatLinearPCM));
    EXPECT_FALSE(ConvertAudioUtils::IsAudioEncoderAvailable(0x7A7A7A7A)); // 'zzzz'
}

TEST_F(ConvertAudioUtilsTest, InputFormatIsReadFromTheFile)
{
    writeWav(path("in.wav"), 22050, 2205);
    const auto format = GetFormatFromInputFile(path("in.wav"));
    ASSERT_TRUE(format) << format.errorMessage().toStdString();
    // The whole description is compared at once, so any field that differs fails the test.
    EXPECT_EQ(*format,
              (AudioStreamDescription{22050, ConvertAudioUtils::kFormatLinearPCM, 12, 2, 1, 2, 1, 16}));

    EXPECT_FALSE(GetFormatFromInputFile(path("missing.wav")));
    {
        std::FILE* f = std::fopen(path("junk.wav").c_str(), "wb");
        std::fputs("not a sound file at all", f);
        std::fclose(f);
    }
    EXPECT_FALSE(GetFormatFromInputFile(path("junk.wav")));
}

TEST_F(ConvertAudioUtilsTest, OutputFormatFollowsTheArguments)
{
    writeWav(path("in.wav"), 22050, 2205);
    const AudioStreamDescription pcm16{22050, ConvertAudioUtils::kFormatLinearPCM, 12, 2, 1, 2, 1, 16};
    // A rate of 0, a depth of 0 and a format of 0 each ask for the defaults described by the
    // cases' names.
    struct Case
    {
        const char* what;
        uint32_t fileType, formatId;
        double sampleRate;
        int depth;
        AudioStreamDescription expected;
    } cases[] = {
        {"AAC, its packets from the encoder",
         ConvertAudioUtils::kFileTypeCAF,
         ConvertAudioUtils::kFormatAAC,
         0,
         16,
         {22050, ConvertAudioUtils::kFormatAAC, 0, 0, 1024, 0, 1, 0}},
        {"PCM in WAV, 16 bits when no depth is given", ConvertAudioUtils::kFileTypeWAVE,
         ConvertAudioUtils::kFormatLinearPCM, 0, 0, pcm16},
        {"PCM in another file: big-endian",
         ConvertAudioUtils::kFileTypeCAF,
         ConvertAudioUtils::kFormatLinearPCM,
         0,
         24,
         {22050, ConvertAudioUtils::kFormatLinearPCM, 14, 3, 1, 3, 1, 24}},
        {"no format, PCM input: IMA4",
         ConvertAudioUtils::kFileTypeCAF,
         0,
         0,
         0,
         {22050, ConvertAudioUtils::kFormatIMA4, 0, 34, 64, 0, 1, 0}},
        {"no format, a rate: the input at that rate",
         ConvertAudioUtils::kFileTypeCAF,
         0,
         44100,
         0,
         {44100, ConvertAudioUtils::kFormatLinearPCM, 12, 2, 1, 2, 1, 16}},
    };
    // Every case reads the same input, so the input description is always pcm16.
    for (const Case& c : cases) {
        const auto formats =
            ConstructOutputFormatFromArgs(path("in.wav"), c.fileType, c.formatId, c.sampleRate, c.depth);
        ASSERT_TRUE(formats) << c.what;
        EXPECT_EQ(formats->input, pcm16) << c.what;
        EXPECT_EQ(formats->output, c.expected) << c.what;
    }
    // A missing input gives no formats.
    EXPECT_FALSE(ConstructOutputFormatFromArgs(path("missing.wav"), ConvertAudioUtils::kFileTypeCAF,
                                               ConvertAudioUtils::kFormatAAC, 0, 16));
}

TEST_F(ConvertAudioUtilsTest, ConvertFileWritesTheOutputFormatIntoTheFileType)
{
    writeWav(path("in.wav"), 22050, 4410);
    struct Case
    {
        const char* name;
        uint32_t fileType, formatId;
        int depth;
        // The AAC case asks for 32000; 0 for PCM.
        int64_t bitRate;
        AVCodecID codec;
        const char* container;
    } cases[] = {
        {"be.caf", ConvertAudioUtils::kFileTypeCAF, ConvertAudioUtils::kFormatLinearPCM, 16, 0,
         AV_CODEC_ID_PCM_S16BE, "caf"},
        {"deep.wav", ConvertAudioUtils::kFileTypeWAVE, ConvertAudioUtils::kFormatLinearPCM, 24, 0,
         AV_CODEC_ID_PCM_S24LE, "wav"},
        {"rate.m4a", ConvertAudioUtils::kFileTypeCAF, ConvertAudioUtils::kFormatAAC, 16, 32000,
         AV_CODEC_ID_AAC, "mp4"},
    };
    for (const Case& c : cases) {
        // A rate of 0 keeps the input's 22050 Hz, which is checked on the decoded file below.
        const auto formats =
            ConstructOutputFormatFromArgs(path("in.wav"), c.fileType, c.formatId, 0, c.depth);
        ASSERT_TRUE(formats) << c.name;
        const auto done =
            ConvertFile(path("in.wav"), formats->input, path(c.name), c.fileType, formats->output, c.bitRate);
        ASSERT_TRUE(done) << c.name << ": " << done.errorMessage().toStdString();
        const Decoded d = decode(path(c.name));
        EXPECT_EQ(d.codec, c.codec) << c.name;
        EXPECT_NE(d.container.find(c.container), std::string::npos) << c.name << " in " << d.container;
        EXPECT_EQ(d.sampleRate, 22050) << c.name;
        EXPECT_EQ(d.channels, 1) << c.name;
        // Only a lower bound, because the AAC encoder may add samples.
        EXPECT_GE(d.samples, 4410) << c.name;
    }
    // A format nothing can write leaves nothing behind.
    AudioStreamDescription unknown{22050, 0x7A7A7A7A, 0, 0, 0, 0, 1, 0};
    // The input description is dereferenced unchecked, because in.wav was written above.
    EXPECT_FALSE(ConvertFile(path("in.wav"), *GetFormatFromInputFile(path("in.wav")), path("x.caf"),
                             ConvertAudioUtils::kFileTypeCAF, unknown, 0));
    EXPECT_FALSE(std::filesystem::exists(path("x.caf")));
}

} // namespace
