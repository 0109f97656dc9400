#include "engine/convertaudioutils.h"
#include "recording/mainffmpeg.h"
#include "support/movieprobe.h"
#include "support/wavsamples.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::vector<char> readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// 16-bit mono PCM WAV of the given number of samples (a quiet ramp).
void writeWav(const std::string& path, int sampleRate, int64_t samples)
{
    ASSERT_TRUE(WavSamples::write(
        QString::fromStdString(path),
        WavSamples::generate(samples,
                             [](std::int64_t i) { return static_cast<int16_t>((i % 200) * 50 - 5000); }),
        sampleRate));
}

class MainFfmpegTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { av_log_set_level(AV_LOG_QUIET); }

    std::string path(const std::string& name) const
    {
        return dir.filePath(QString::fromStdString(name)).toStdString();
    }

    // Numbered JPEG frames (from 0) in a folder of their own: a red marker square in the top-left
    // corner over a blue picture.
    std::string writeFrames(const std::string& folder, int count, int width, int height, QRect marker = {})
    {
        std::filesystem::create_directories(path(folder));
        for (int i = 0; i < count; ++i) {
            QImage image(width, height, QImage::Format_RGB32);
            image.fill(QColor(0, 0, 200));
            QPainter painter(&image);
            painter.fillRect(marker, QColor(220, 0, 0));
            painter.fillRect(QRect(width / 2, height / 2, 8, 8), QColor::fromHsv((i * 10) % 360, 255, 255));
            painter.end();
            char name[32];
            std::snprintf(name, sizeof(name), "/AR_%04d.jpg", i);
            image.save(QString::fromStdString(path(folder) + name), "JPG", 80);
        }
        return path(folder) + "/AR_%04d.jpg";
    }

    int run(std::vector<std::string> args, std::string* message = nullptr)
    {
        std::vector<const char*> argv;
        for (const std::string& a : args) {
            argv.push_back(a.c_str());
        }
        progress.clear();
        durations.clear();
        const auto result = runTranscode(
            static_cast<int>(argv.size()), argv.data(), [this](int n) { progress.push_back(n); },
            [this](int t) { durations.push_back(t); });
        if (message) {
            *message = result.errorMessage().toStdString();
        }
        return result ? 0 : 1;
    }

    // A picture-only clip at 30 pictures per second, made by the driver itself.
    std::string makeClip(const std::string& name, int width, int height, int frames, QRect marker)
    {
        const std::string pattern = writeFrames(name + "-src", frames, width, height, marker);
        const std::string clip = path(name + ".mp4");
        EXPECT_EQ(run({"ffmpeg", "-f", "image2", "-r", "30", "-i", pattern, "-qscale", "2", clip}), 0);
        return clip;
    }

    QTemporaryDir dir;
    std::vector<int> progress;
    std::vector<int> durations;
};

TEST_F(MainFfmpegTest, ExportVectorMakesAnMpeg4MovieWithTheSoundCopied)
{
    writeWav(path("AR_Audio.wav"), 22050, 13 * 22050);
    ASSERT_TRUE(ConvertAudioUtils::ConvertToAAC(path("AR_Audio.wav"), path("AR_Audio.m4a")));
    const auto sound = movieprobe::probe(QString::fromStdString(path("AR_Audio.m4a")));
    const std::string frames = writeFrames("frames", 130, 320, 240);

    struct Case
    {
        const char* bitRate;
        const char* size;
        int width, height;
    };
    for (const Case& c : {Case{"800000", "640x480", 640, 480}, Case{"400000", "480x320", 480, 320}}) {
        const std::string movie = path(std::string("AR_Video_") + c.size + ".mp4");
        std::string message;
        ASSERT_EQ(run({"ffmpeg", "-i", path("AR_Audio.m4a"), "-f", "image2", "-r", "10", "-i", frames, "-r",
                       "10", "-acodec", "copy", "-b", c.bitRate, "-s", c.size, "-y", movie},
                      &message),
                  0)
            << message;
        const auto p = movieprobe::probe(QString::fromStdString(movie));
        EXPECT_EQ(p.videoCodec, "mpeg4");
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
        EXPECT_EQ(p.videoFrames, 130);
        EXPECT_DOUBLE_EQ(p.frameRate, 10.0);
        EXPECT_EQ(p.audioCodec, "aac");
        EXPECT_EQ(p.audioPackets, sound.audioPackets);

        // 1 to 130 as the pictures are written, then the final count once more.
        std::vector<int> expected;
        for (int i = 1; i <= 130; ++i) {
            expected.push_back(i);
        }
        expected.push_back(130);
        EXPECT_EQ(progress, expected);
        EXPECT_EQ(durations.size(), 2u);
    }
}

TEST_F(MainFfmpegTest, FasterInputIsThinnedToTheOutputRate)
{
    const std::string frames = writeFrames("fast", 90, 64, 48);
    ASSERT_EQ(run({"ffmpeg", "-f", "image2", "-r", "30", "-i", frames, "-r", "10", path("slow.mp4")}), 0);
    EXPECT_EQ(movieprobe::probe(QString::fromStdString(path("slow.mp4"))).videoFrames, progress.back());
    EXPECT_NEAR(progress.back(), 30, 2);
    ASSERT_EQ(progress.size(), 91u); // one report per decoded picture, and the final one
    int repeats = 0;
    for (std::size_t i = 1; i < progress.size(); ++i) {
        EXPECT_GE(progress[i], progress[i - 1]);
        repeats += progress[i] == progress[i - 1] ? 1 : 0;
    }
    EXPECT_GE(repeats, 55);
}

TEST_F(MainFfmpegTest, DurationIsReportedInTenthsRoundedDown)
{
    struct Case
    {
        int64_t samples;
        int tenths;
    };
    for (const Case& c : {Case{15 * 8000, 150}, Case{83 * 8000 + 3760, 834}}) {
        writeWav(path("long.wav"), 8000, c.samples);
        ASSERT_EQ(run({"ffmpeg", "-i", path("long.wav"), "-acodec", "copy", "-y", path("copy.wav")}), 0);
        EXPECT_EQ(durations, std::vector<int>{c.tenths});
    }
}

struct UserVideoCase
{
    int width, height;
    const char* filters;
    QRect marker;  // where the source has its red square
    QPoint redAt;  // a point of the output that must be red
    QPoint blueAt; // and one that must not
};

TEST_F(MainFfmpegTest, UserVideoFramesHaveTheTvSizeAndTheCroppedPicture)
{
    // The crop is cut from the picture as it comes and only then brought to the output size (as
    // on the usual command line). Each marker sits where the other order (scale first, then
    // crop) would put it elsewhere: redAt is blue then, and blueAt red.
    const std::vector<UserVideoCase> cases = {
        // 640 x 480: rows 38 to 266 of the picture as it comes; the marker moves up 38 rows.
        {640, 480, "crop=404:228:0:38", QRect(300, 200, 60, 40), QPoint(330, 180), QPoint(208, 100)},
        // 1920 x 1080 turned over: the crop's corner is the picture's own top-left 404 x 228.
        {1920, 1080, "crop=404:228:0:0,vflip,hflip", QRect(200, 100, 100, 60), QPoint(150, 100),
         QPoint(350, 200)},
    };
    for (const UserVideoCase& c : cases) {
        const std::string clip = makeClip("clip" + std::to_string(c.width), c.width, c.height, 30, c.marker);
        const std::string out = path("movie" + std::to_string(c.width));
        std::filesystem::create_directories(out);
        std::string message;
        ASSERT_EQ(run({"ffmpeg", "-i", clip, "-t", "00:00:15", "-r", "10", "-qscale", "3.5", "-s", "404x228",
                       "-vf", c.filters, out + "/image%03d.jpg"},
                      &message),
                  0)
            << message;
        EXPECT_EQ(durations, std::vector<int>{10});
        const auto count = std::distance(std::filesystem::directory_iterator(out), {});
        // One second at 30 becomes 10 pictures plus the two the rate conversion adds while it
        // settles, as the usual command-line transcoder writes them too.
        EXPECT_EQ(count, 12);
        EXPECT_EQ(progress.back(), count);
        QImage first(QString::fromStdString(out + "/image001.jpg"));
        ASSERT_FALSE(first.isNull());
        EXPECT_EQ(first.size(), QSize(404, 228));
        EXPECT_GT(QColor(first.pixel(c.redAt)).red(), 150) << c.filters;
        EXPECT_LT(QColor(first.pixel(c.blueAt)).red(), 80) << c.filters;
    }
}

TEST_F(MainFfmpegTest, PictureFilesAreWrittenInTheKindTheirNameSays)
{
    const std::string frames = writeFrames("kinds", 3, 64, 48);
    struct Case
    {
        std::string name;
        std::string magic; // the first bytes of every picture file of that kind
    };
    const std::vector<Case> cases = {
        {"o%03d.png", "\x89PNG"},
        {"o%03d.jpg", "\xFF\xD8"},
        {"o%03d.jpeg", "\xFF\xD8"},
        {"o%03d.bmp", "BM"},
    };
    for (const Case& c : cases) {
        const std::string folder = path("kind-" + c.name.substr(c.name.rfind('.') + 1));
        std::filesystem::create_directories(folder);
        std::string message;
        ASSERT_EQ(run({"ffmpeg", "-f", "image2", "-r", "10", "-i", frames, folder + "/" + c.name}, &message),
                  0)
            << c.name << ": " << message;
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::vector<char> bytes = readAll(entry.path().string());
            EXPECT_EQ(std::string(bytes.begin(),
                                  bytes.begin() + std::ptrdiff_t(std::min(bytes.size(), c.magic.size()))),
                      c.magic)
                << entry.path();
            ++files;
        }
        EXPECT_EQ(files, 3) << c.name;
    }
}

TEST_F(MainFfmpegTest, PicturesOfASequenceKeepTheirOrderAndADamagedOneIsSkipped)
{
    // Each picture a flat grey of its own, so that the output shows which input it came from;
    // picture 17 is no picture at all. Enough pictures that several are decoded at once.
    constexpr int kCount = 30;
    constexpr int kDamaged = 17;
    const std::string folder = path("order");
    std::filesystem::create_directories(folder);
    for (int i = 0; i < kCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "/AR_%04d.jpg", i);
        if (i == kDamaged) {
            std::ofstream(folder + name, std::ios::binary) << std::string(300, 'x');
            continue;
        }
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor(i * 8, i * 8, i * 8));
        ASSERT_TRUE(image.save(QString::fromStdString(folder + name), "JPG", 95));
    }
    struct Case
    {
        std::vector<std::string> limit;
        int pictures;
    };
    for (const Case& c : {Case{{}, kCount - 1}, Case{{"-t", "1"}, 10}}) {
        const std::string out = path("order-out" + std::to_string(c.pictures));
        std::filesystem::create_directories(out);
        std::vector<std::string> args = {"ffmpeg", "-f", "image2", "-r", "10", "-i", folder + "/AR_%04d.jpg",
                                         "-r",     "10"};
        args.insert(args.end(), c.limit.begin(), c.limit.end());
        args.push_back(out + "/o%03d.png");
        std::string message;
        ASSERT_EQ(run(args, &message), 0) << message;
        ASSERT_EQ(std::distance(std::filesystem::directory_iterator(out), {}), c.pictures);
        int source = 0;
        for (int k = 1; k <= c.pictures; ++k, ++source) {
            source += source == kDamaged ? 1 : 0;
            char name[32];
            std::snprintf(name, sizeof(name), "/o%03d.png", k);
            const QImage picture(QString::fromStdString(out + name));
            ASSERT_FALSE(picture.isNull()) << name;
            EXPECT_NEAR(qGray(picture.pixel(32, 24)), source * 8, 3) << name;
        }
    }
}

TEST_F(MainFfmpegTest, TheGateLetsEachFileBeReadOnlyOnceItIsWritten)
{
    // The sequence is there from the start as empty files; each picture is written only when the
    // run asks for it, as a caller still writing them would. A refused file fails the run.
    writeWav(path("gate.wav"), 22050, 22050);
    ASSERT_TRUE(ConvertAudioUtils::ConvertToAAC(path("gate.wav"), path("gate.m4a")));
    writeFrames("gate-src", 12, 64, 48);
    const std::string folder = path("gated");
    std::filesystem::create_directories(folder);
    const auto pictureName = [&](const std::string& dir, int i) {
        char name[32];
        std::snprintf(name, sizeof(name), "/AR_%04d.jpg", i);
        return dir + name;
    };
    struct Case
    {
        const char* name;
        std::string refused; // empty: every file is let through
    };
    for (const Case& c : {Case{"all written", ""}, Case{"a picture refused", pictureName(folder, 5)},
                          Case{"the sound refused", path("gate.m4a")}}) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 12; ++i) {
            std::ofstream(pictureName(folder, i), std::ios::trunc);
        }
        std::vector<std::string> asked;
        const auto gate = [&](const std::string& file) {
            asked.push_back(file);
            if (file == c.refused) {
                return false;
            }
            for (int i = 0; i < 12; ++i) {
                if (file == pictureName(folder, i)) {
                    std::filesystem::copy_file(pictureName(path("gate-src"), i), file,
                                               std::filesystem::copy_options::overwrite_existing);
                }
            }
            return true;
        };
        const std::string movie = path("gated.mp4");
        const char* argv[] = {"ffmpeg", "-i", nullptr,   "-f",   "image2",  "-r",    "10", "-i",   nullptr,
                              "-r",     "10", "-acodec", "copy", "-vcodec", "mpeg4", "-y", nullptr};
        const std::string sound = path("gate.m4a");
        const std::string pattern = folder + "/AR_%04d.jpg";
        argv[2] = sound.c_str();
        argv[8] = pattern.c_str();
        argv[16] = movie.c_str();
        const auto result = runTranscode(int(std::size(argv)), argv, {}, {}, gate);
        EXPECT_EQ(result.has_value(), c.refused.empty()) << result.errorMessage().toStdString();
        if (c.refused.empty()) {
            EXPECT_EQ(movieprobe::probe(QString::fromStdString(movie)).videoFrames, 12);
            // Each picture was asked for once, in order, after the sound.
            std::vector<std::string> expected = {sound};
            for (int i = 0; i < 12; ++i) {
                expected.push_back(pictureName(folder, i));
            }
            EXPECT_EQ(asked, expected);
        } else {
            EXPECT_FALSE(std::filesystem::exists(movie));
        }
    }
}

// Byte offsets in the file of each stream's packets, in the order they are played.
struct PacketPlaces
{
    std::vector<int64_t> video;
    std::vector<int64_t> audio;
};

PacketPlaces packetPlaces(const std::string& movie)
{
    PacketPlaces places;
    AVFormatContext* ctx = nullptr;
    if (avformat_open_input(&ctx, movie.c_str(), nullptr, nullptr) < 0) {
        return places;
    }
    if (avformat_find_stream_info(ctx, nullptr) < 0) {
        avformat_close_input(&ctx);
        return places;
    }
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(ctx, packet) >= 0) {
        const AVMediaType type = ctx->streams[packet->stream_index]->codecpar->codec_type;
        (type == AVMEDIA_TYPE_VIDEO ? places.video : places.audio).push_back(packet->pos);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&ctx);
    return places;
}

TEST_F(MainFfmpegTest, ASoundNotReadyAtTheStartIsTakenInOnceItIs)
{
    // The pictures need not wait for a soundtrack still being made: the run starts on them and
    // takes the sound in when it is there, here only after the last picture, or fails when it
    // never comes. The movie still has both, interleaved as if the sound had been there first.
    writeWav(path("late.wav"), 22050, 15 * 22050);
    ASSERT_TRUE(ConvertAudioUtils::ConvertToAAC(path("late.wav"), path("late.m4a")));
    const std::string pictures = writeFrames("late-src", 150, 64, 48);
    const std::string sound = path("late.m4a");
    for (const bool soundComes : {true, false}) {
        SCOPED_TRACE(soundComes ? "the sound comes" : "the sound never comes");
        std::vector<std::string> asked;
        int picturesAsked = 0;
        const FfmpegFileGate gate{
            [&](const std::string& file) {
                asked.push_back(file);
                picturesAsked += file != sound ? 1 : 0;
                return file != sound || soundComes;
            },
            [&](const std::string& file) { return file != sound || picturesAsked >= 150; }};
        const std::string movie = path("late.mp4");
        const char* argv[] = {"ffmpeg", "-i",      sound.c_str(),    "-f", "image2",     "-r",
                              "10",     "-i",      pictures.c_str(), "-r", "10",         "-acodec",
                              "copy",   "-vcodec", "mpeg4",          "-y", movie.c_str()};
        const auto result = runTranscode(int(std::size(argv)), argv, {}, {}, gate);
        ASSERT_EQ(result.has_value(), soundComes) << result.errorMessage().toStdString();
        // The sound was opened after every picture had been asked for.
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back(), sound);
        if (!soundComes) {
            EXPECT_FALSE(std::filesystem::exists(movie));
            continue;
        }
        const movieprobe::Movie probed = movieprobe::probe(QString::fromStdString(movie));
        EXPECT_EQ(probed.videoFrames, 150);
        EXPECT_EQ(probed.audioCodec, "aac");
        EXPECT_NEAR(probed.audioSeconds, 15.0, 0.1);
        // Interleaved: the first seconds of sound lie among the first seconds of pictures, not
        // after fifteen seconds of pictures.
        const PacketPlaces places = packetPlaces(movie);
        ASSERT_EQ(places.video.size(), 150u);
        ASSERT_FALSE(places.audio.empty());
        EXPECT_LT(places.audio.front(), places.video[20]);
        EXPECT_LT(places.video.front(), places.audio[places.audio.size() / 2]);
    }
}

TEST_F(MainFfmpegTest, TwoRunsInOneProcessGiveTheSameMovie)
{
    const std::string frames = writeFrames("again", 20, 160, 120);
    ASSERT_EQ(
        run({"ffmpeg", "-f", "image2", "-r", "10", "-i", frames, "-r", "10", "-s", "640x480", path("a.mp4")}),
        0);
    const std::vector<int> firstProgress = progress;
    ASSERT_EQ(
        run({"ffmpeg", "-f", "image2", "-r", "10", "-i", frames, "-r", "10", "-s", "640x480", path("b.mp4")}),
        0);
    EXPECT_EQ(progress, firstProgress);
    EXPECT_EQ(readAll(path("a.mp4")), readAll(path("b.mp4")));
}

TEST_F(MainFfmpegTest, FailuresReturnAStatusAndLeaveNoOutput)
{
    const std::string frames = writeFrames("bad", 5, 64, 48);
    struct Case
    {
        std::vector<std::string> args;
        std::string output;
        std::string messagePart;
    };
    const std::vector<Case> cases = {
        {{"ffmpeg", "-i", path("missing.mp4"), path("o1.mp4")}, path("o1.mp4"), "No such file"},
        {{"ffmpeg", "-i", frames, "-frobnicate", "1", path("o2.mp4")}, path("o2.mp4"), "frobnicate"},
        {{"ffmpeg", "-i", frames, path("no/such/dir/o3.mp4")}, path("no/such/dir/o3.mp4"), "o3.mp4"},
        {{"ffmpeg", "-i", frames, "-vcodec", "nosuchcodec", path("o4.mp4")}, path("o4.mp4"), "nosuchcodec"},
        {{"ffmpeg", "-i", frames, "-vf", "drawtext=text=x", path("o5.mp4")}, path("o5.mp4"), "drawtext"},
        {{"ffmpeg", "-i", frames, "-vf", "crop=64:48[a];[a]drawtext=textfile=" + frames, path("o7.mp4")},
         path("o7.mp4"),
         "Unsupported video filter"},
        {{"ffmpeg", "-i", frames, "-vf", "movie=" + frames, path("o8.mp4")}, path("o8.mp4"), "movie="},
        // A crop larger than the picture fails once the output file is open.
        {{"ffmpeg", "-i", frames, "-vf", "crop=999:999", path("o9.mp4")}, path("o9.mp4"), "crop=999:999"},
        // Pictures a day apart would each be repeated for a day's worth of output frames.
        {{"ffmpeg", "-f", "image2", "-r", "1/86400", "-i", frames, "-r", "10", path("o10.mp4")},
         path("o10.mp4"),
         "repeat it more than 6000 times"},
        {{"ffmpeg", "-i", frames}, "", "At least one output file must be specified"},
        {{"ffmpeg", path("o6.mp4")}, path("o6.mp4"), "At least one input file must be specified"},
        {{"ffmpeg"}, "", "usage: ffmpeg"},
        {{"ffmpeg", "-i", frames, "-s"}, "", "Missing argument"},
    };
    for (const Case& c : cases) {
        std::string message;
        EXPECT_EQ(run(c.args, &message), 1) << c.messagePart;
        EXPECT_NE(message.find(c.messagePart), std::string::npos) << message;
        if (!c.output.empty()) {
            EXPECT_FALSE(std::filesystem::exists(c.output)) << c.output;
        }
    }
    // Without "-y" an existing file is neither replaced nor removed.
    {
        std::ofstream(path("keep.mp4")) << "precious";
    }
    EXPECT_EQ(run({"ffmpeg", "-i", frames, path("keep.mp4")}), 1);
    EXPECT_EQ(readAll(path("keep.mp4")).size(), 8u);
}

// A failed run removes only a plain file that it made itself: never its own input, and never a
// pipe, a device or a link that the output name stood for.
TEST_F(MainFfmpegTest, FailuresLeaveAloneWhatTheRunDidNotMake)
{
    const std::string frames = writeFrames("mine", 5, 64, 48);
    const std::string clip = makeClip("input", 64, 48, 10, {});
    const std::vector<char> clipBytes = readAll(clip);
    ASSERT_FALSE(clipBytes.empty());

    const std::string fifo = path("pipe.mp4");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A reader on the other end, so that opening the pipe for writing does not wait for one.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    {
        std::ofstream(path("precious.txt")) << "precious";
    }
    std::filesystem::create_symlink(path("precious.txt"), path("link.mp4"));
    std::filesystem::create_symlink(clip, path("alias.mp4"));

    struct Case
    {
        std::vector<std::string> args;
        std::string kept;
        std::string messagePart;
    };
    const std::vector<Case> cases = {
        {{"ffmpeg", "-i", clip, "-y", clip}, clip, "same as input"},
        {{"ffmpeg", "-i", clip, "-y", "file:" + clip}, clip, "same as input"},
        {{"ffmpeg", "-i", clip, "-y", path("alias.mp4")}, path("alias.mp4"), "same as input"},
        {{"ffmpeg", "-i", frames, "-vf", "crop=999:999", "-y", fifo}, fifo, "crop=999:999"},
        {{"ffmpeg", "-i", frames, "-vf", "crop=999:999", "-y", path("link.mp4")}, path("link.mp4"), "crop"},
    };
    for (const Case& c : cases) {
        std::string message;
        EXPECT_EQ(run(c.args, &message), 1) << c.args.back();
        EXPECT_NE(message.find(c.messagePart), std::string::npos) << message;
        std::error_code ec;
        EXPECT_NE(std::filesystem::symlink_status(c.kept, ec).type(), std::filesystem::file_type::not_found)
            << c.kept;
    }
    ::close(reader);
    EXPECT_EQ(readAll(clip), clipBytes);
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

TEST_F(MainFfmpegTest, QuietFlagIsTakenOffTheCommandLine)
{
    const std::string frames = writeFrames("quiet", 3, 64, 48);
    EXPECT_EQ(run({"ffmpeg", "-d", "-i", frames, path("q.mp4")}), 0);
    EXPECT_EQ(progress.back(), 3);
}

TEST_F(MainFfmpegTest, OnlyErrorsAreLoggedDuringARun)
{
    // The JPEG decoder warns of a deprecated pixel format for every picture of an export.
    // The decoder's threads log too.
    static std::mutex toldLock;
    static std::vector<int> told;
    told.clear();
    av_log_set_level(AV_LOG_INFO);
    av_log_set_callback([](void*, int level, const char*, va_list) {
        if (level <= av_log_get_level()) {
            std::scoped_lock lock(toldLock);
            told.push_back(level);
        }
    });
    const std::string frames = writeFrames("told", 3, 64, 48);
    const int status =
        run({"ffmpeg", "-f", "image2", "-r", "10", "-i", frames, "-vcodec", "mpeg4", path("told.mp4")});
    av_log_set_callback(av_log_default_callback);
    EXPECT_EQ(av_log_get_level(), AV_LOG_INFO); // the caller's level is given back
    av_log_set_level(AV_LOG_QUIET);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(std::ranges::all_of(told, [](int level) { return level <= AV_LOG_ERROR; })) << told.size();
}

TEST_F(MainFfmpegTest, RunsFromTwoThreadsAreSerialised)
{
    const std::string frames = writeFrames("threads", 10, 64, 48);
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> reports; // which run each progress report came from, in order
    int status[2] = {-1, -1};
    auto job = [&](int i) {
        const std::string out = path("t" + std::to_string(i) + ".mp4");
        const char* argv[] = {"ffmpeg", "-i", frames.c_str(), out.c_str()};
        status[i] = main_ffmpeg(
            4, argv,
            [&, i](int) {
                std::unique_lock lock(mutex);
                const bool first = std::find(reports.begin(), reports.end(), i) == reports.end();
                reports.push_back(i);
                changed.notify_all();
                if (first) {
                    // Give the other run every chance to report in the middle of this one: it
                    // can only when the runs are not kept apart.
                    changed.wait_for(lock, std::chrono::milliseconds(300), [&] {
                        return std::find(reports.begin(), reports.end(), 1 - i) != reports.end();
                    });
                }
            },
            nullptr);
    };
    std::thread a(job, 0);
    std::thread b(job, 1);
    a.join();
    b.join();
    EXPECT_EQ(status[0], 0);
    EXPECT_EQ(status[1], 0);
    ASSERT_EQ(reports.size(), 22u); // ten pictures and the final report, twice
    // One run's reports all come before the other's.
    const auto firstOfSecond = std::find(reports.begin(), reports.end(), 1 - reports.front());
    EXPECT_EQ(std::count(firstOfSecond, reports.end(), reports.front()), 0);
    EXPECT_EQ(readAll(path("t0.mp4")), readAll(path("t1.mp4")));
}

TEST_F(MainFfmpegTest, ACallbackCannotStartAnotherRun)
{
    const std::string frames = writeFrames("nested", 2, 64, 48);
    const std::string out = path("n.mp4");
    const char* argv[] = {"ffmpeg", "-i", frames.c_str(), out.c_str()};
    int nested = -1;
    EXPECT_EQ(main_ffmpeg(
                  4, argv, [&](int) { nested = main_ffmpeg(4, argv, nullptr, nullptr); }, nullptr),
              0);
    EXPECT_EQ(nested, 1);
}

} // namespace
