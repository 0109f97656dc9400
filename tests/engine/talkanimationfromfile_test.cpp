#include "engine/eafread.h"
#include "engine/recordingseam.h"
#include "engine/talkanimationfromfile.h"
#include "platform/ui/imageview.h"
#include "support/takenframes.h"
#include "support/virtualtime.h"
#include "support/wavsamples.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>

#include <sys/stat.h>

namespace {

class Listener : public SoundAnimationDelegate
{
  public:
    void animationPlaySound(const QString& path) override { sounds << path; }
    void animationDidFinish(SoundAnimation*) override { ++finished; }
    QStringList sounds;
    int finished = 0;
};

// Writes 16-bit PCM WAV; sample(frame, channel) gives each value.
void writeWav(const QString& path, int rate, int channels, int frames,
              const std::function<double(int, int)>& sample)
{
    const auto data = WavSamples::generate(std::int64_t(frames) * channels, [&](std::int64_t i) {
        return std::int16_t(std::lround(sample(int(i / channels), int(i % channels))));
    });
    ASSERT_TRUE(WavSamples::write(path, data, rate, channels));
}

// A 490 Hz tone (45 samples a period, whole periods per 0.1 s block) whose amplitude puts each
// block's loudest band at the given level.
const std::vector<int> kLevels = {0, 3, 5, 9, 12, 20, 31, 7, 1, 15};

double envelopedTone(int i)
{
    const auto block = std::size_t(i / 2205);
    // Past the whole blocks: a loud tail shorter than a block, which must not count.
    const double amplitude = block < kLevels.size() ? kLevels[block] * 1024 + 600 : 30000;
    return amplitude * std::sin(2.0 * M_PI * 490.0 * i / 22050.0);
}

class TalkAnimationFromFileTest : public VirtualTimeTest
{
  protected:
    void SetUp() override
    {
        VirtualTimeTest::SetUp();
        makeFrames("quib_talk", 16);
        QDir().mkpath(bundleDir() + "/SoundsVellumcast");
        // 1.05 s: ten whole blocks and half of one more.
        writeWav(soundPath(), 22050, 1, 23152, [](int i, int) { return envelopedTone(i); });
    }
    QString soundPath() const { return bundleDir() + "/SoundsVellumcast/word_sponsor.wav"; }

    TakenFrames seam;
    platform::ScopedShared<RecordingSeam> seamScope{seam};
    Listener listener;
    platform::ImageView view;
};

} // namespace

TEST_F(TalkAnimationFromFileTest, LevelsOfEveryWholeBlockThenThreeClosingValues)
{
    auto ad =
        TalkAnimationFromFile::animationWithFolder("quib_talk", SoundNames(QStringList{"word_sponsor"}));
    ad->calcAudioChunksFromFile();
    ASSERT_TRUE(ad->audioChunks());
    std::vector<int> expected;
    for (int level : kLevels) {
        expected.push_back(level << 10);
    }
    expected.insert(expected.end(), {0, 0, 0});
    EXPECT_EQ(*ad->audioChunks(), expected);
}

TEST_F(TalkAnimationFromFileTest, PlaysItsSoundOnceAndTheMouthForThirteenTicksThenFinishes)
{
    auto ad =
        TalkAnimationFromFile::animationWithFolder("quib_talk", SoundNames(QStringList{"word_sponsor"}));
    ad->setDelegate(&listener);
    ad->play(&view);
    // Thirteen mouth frames at 0.0 .. 1.2 s, the values run out at 1.3 s, the finish follows.
    advance(1.35);
    EXPECT_EQ(listener.finished, 0);
    advance(0.1);
    EXPECT_EQ(listener.finished, 1);
    EXPECT_EQ(listener.sounds, QStringList{soundPath()});
    ASSERT_EQ(seam.frames.size(), 13u);
    // Levels 5, 9, 12, 20, 31, 7, 15 have their own frames; the quiet ones a shape 1..4.
    const int fixed[] = {-1, -1, 5, 9, 10, 12, 14, 7, -1, 11, -1, -1, -1};
    for (int i = 0; i < 13; ++i) {
        if (fixed[i] < 0) {
            EXPECT_GE(seam.frames[std::size_t(i)], 1) << i;
            EXPECT_LE(seam.frames[std::size_t(i)], 4) << i;
        } else {
            EXPECT_EQ(seam.frames[std::size_t(i)], fixed[i]) << i;
        }
    }
}

TEST_F(TalkAnimationFromFileTest, UnreadableSoundKeepsThePreviousValues)
{
    // First play without a readable sound: no values, it finishes right after its first tick.
    auto missing =
        TalkAnimationFromFile::animationWithFolder("quib_talk", SoundNames(QStringList{"nowhere"}));
    missing->setDelegate(&listener);
    missing->play(&view);
    advance(0.1);
    EXPECT_EQ(listener.finished, 1);
    EXPECT_TRUE(seam.frames.empty());

    auto ad =
        TalkAnimationFromFile::animationWithFolder("quib_talk", SoundNames(QStringList{"word_sponsor"}));
    ad->calcAudioChunksFromFile();
    const auto before = ad->audioChunks();
    for (const QByteArray& content : {QByteArray("not a sound"), QByteArray()}) {
        QFile f(soundPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        ad->calcAudioChunksFromFile();
        EXPECT_EQ(ad->audioChunks(), before);
    }
    // A valid file shorter than one block gives just the closing values.
    writeWav(soundPath(), 22050, 1, 1000, [](int, int) { return 20000.0; });
    ad->calcAudioChunksFromFile();
    EXPECT_EQ(*ad->audioChunks(), (std::vector<int>{0, 0, 0}));
}

TEST_F(TalkAnimationFromFileTest, ReaderPadsShortReadsAndReportsTheEnd)
{
    const QString path = homeDir() + "/sixty.wav";
    writeWav(path, 22050, 1, 60, [](int i, int) { return 100.0 + i; });
    EAFRead reader;
    EXPECT_EQ(reader.fileNumFrames(), 0);
    std::vector<std::int16_t> out(100, -1);
    std::int16_t* channels[] = {out.data()};
    EXPECT_EQ(reader.readShortsConsecutive(100, channels), -1);
    ASSERT_EQ(reader.openFileForRead(path, 22050, 1), 0);
    EXPECT_EQ(reader.fileNumFrames(), 60);
    EXPECT_DOUBLE_EQ(reader.extAFRateRatio(), 1.0);
    EXPECT_EQ(reader.readShortsConsecutive(100, channels), 60);
    EXPECT_TRUE(reader.extAFReachedEOF());
    EXPECT_EQ(out[0], 100);
    EXPECT_EQ(out[59], 159);
    for (int i = 60; i < 100; ++i) {
        ASSERT_EQ(out[std::size_t(i)], 0) << i;
    }
    EXPECT_EQ(reader.readShortsConsecutive(10, channels), 0);

    // A request larger than the reader's scratch space, as floats.
    ASSERT_EQ(reader.openFileForRead(path, 22050, 1), 0);
    std::vector<float> floats(100000, -1.0f);
    float* floatChannels[] = {floats.data()};
    EXPECT_EQ(reader.readFloatsConsecutive(100000, floatChannels), 60);
    EXPECT_FLOAT_EQ(floats[59], 159.0f / 32768.0f);
    EXPECT_EQ(floats[60], 0.0f);
    EXPECT_EQ(floats[99999], 0.0f);
    reader.closeFile();
    EXPECT_EQ(reader.fileNumFrames(), 0);
}

TEST_F(TalkAnimationFromFileTest, ReaderConvertsRateAndChannels)
{
    // One second of 44.1 kHz stereo, both channels at a steady 6000, read as 22050 Hz mono.
    const QString path = homeDir() + "/stereo.wav";
    writeWav(path, 44100, 2, 44100, [](int, int) { return 6000.0; });
    EAFRead reader;
    ASSERT_EQ(reader.openFileForRead(path, 22050, 1), 0);
    EXPECT_DOUBLE_EQ(reader.extAFRateRatio(), 0.5);
    EXPECT_EQ(reader.extAFNumChannels(), 1);
    std::vector<float> mono(30000, -1.0f);
    float* channels[] = {mono.data()};
    const std::int64_t read = reader.readFloatsConsecutive(30000, channels);
    EXPECT_NEAR(double(read), 22050.0, 64.0);
    EXPECT_TRUE(reader.extAFReachedEOF());
    EXPECT_NEAR(mono[11025], 6000.0f / 32768.0f, 0.01f);
    EXPECT_EQ(mono[29999], 0.0f);

    // Reads in small pieces add up to the same length.
    ASSERT_EQ(reader.openFileForRead(path, 22050, 1), 0);
    std::int64_t total = 0;
    std::vector<std::int16_t> piece(100);
    std::int16_t* pieceChannels[] = {piece.data()};
    for (std::int64_t n; (n = reader.readShortsConsecutive(100, pieceChannels)) > 0;) {
        total += n;
    }
    EXPECT_EQ(total, read);
}

// A 16-bit mono PCM WAV file whose header claims the given rate, with a few samples of data.
void writeWavClaimingRate(const QString& path, std::uint32_t rate)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray data(200, '\x10');
    file.write(WavSamples::header(rate, 1, 16, std::uint32_t(data.size())) + data);
}

TEST_F(TalkAnimationFromFileTest, ReaderRefusesWhatItCannotOpen)
{
    const QString dir = homeDir();
    writeWavClaimingRate(dir + "/ghz.wav", 2000000000u);
    writeWavClaimingRate(dir + "/low.wav", 7999);
    writeWavClaimingRate(dir + "/high.wav", 192001);
    writeWavClaimingRate(dir + "/lowest.wav", 8000);
    writeWavClaimingRate(dir + "/highest.wav", 192000);
    QDir().mkpath(dir + "/folder.wav");
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/pipe.wav").constData(), 0600), 0);

    struct Case
    {
        QString path;
        double clientRate;
        int clientChannels;
        bool opens;
    };
    const std::vector<Case> cases = {
        {soundPath(), 22050, 1, true},
        {dir + "/absent.wav", 22050, 1, false},
        {soundPath(), 0, 1, false},
        {soundPath(), 22050, 0, false},
        // Rates no sound file is made at: converting from 2 GHz alone would take seconds.
        {dir + "/ghz.wav", 22050, 1, false},
        {dir + "/low.wav", 22050, 1, false},
        {dir + "/high.wav", 22050, 1, false},
        {dir + "/lowest.wav", 22050, 1, true},
        {dir + "/highest.wav", 22050, 1, true},
        // A pipe with no writer would block the reader for good; a folder is no sound.
        {dir + "/pipe.wav", 22050, 1, false},
        {dir + "/folder.wav", 22050, 1, false},
    };
    for (const Case& c : cases) {
        EAFRead reader;
        const int status = reader.openFileForRead(c.path, c.clientRate, c.clientChannels);
        EXPECT_EQ(status == 0, c.opens) << c.path.toStdString() << " status " << status;
        EXPECT_EQ(reader.fileNumFrames() > 0, c.opens) << c.path.toStdString();
    }
}
