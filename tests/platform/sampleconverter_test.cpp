#include "platform/audio/qt/sampleconverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using namespace platform;

namespace {

QAudioFormat deviceFormat(QAudioFormat::SampleFormat sampleFormat, int channels, int rate)
{
    QAudioFormat format;
    format.setSampleFormat(sampleFormat);
    format.setChannelCount(channels);
    format.setSampleRate(rate);
    return format;
}

std::vector<std::int16_t> sine(int count, double hz, double rate, double amplitude)
{
    std::vector<std::int16_t> v(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        v[std::size_t(i)] = std::int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate)));
    }
    return v;
}

// Every sample kind a sound card offers goes out and comes back as the same voice, within what
// the kind can hold, full scale included (never wrapped round).
TEST(SampleConverterTest, EachSampleKindRoundTripsFullScaleIncluded)
{
    struct Case
    {
        QAudioFormat::SampleFormat kind;
        float tolerance;
    };
    const std::vector<Case> cases = {
        {QAudioFormat::UInt8, 1.0f / 100},
        {QAudioFormat::Int16, 1.0f / 30000},
        {QAudioFormat::Int32, 1.0f / 30000},
        {QAudioFormat::Float, 1.0f / 30000},
    };
    const std::vector<std::int16_t> samples = {0, 1000, -1000, 16384, -16384, 32767, -32768};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        const QAudioFormat format = deviceFormat(c.kind, 2, 22050);
        SampleConverter out(22050, 22050);
        QByteArray bytes;
        out.toDevice(samples.data(), samples.size(), format, &bytes);
        ASSERT_EQ(bytes.size(), qsizetype(samples.size()) * 2 * format.bytesPerSample());

        SampleConverter in(22050, 22050);
        std::vector<float> back;
        in.fromDevice(bytes.constData(), std::size_t(bytes.size()), format, &back);
        ASSERT_EQ(back.size(), samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i) {
            EXPECT_NEAR(back[i], samples[i] / 32768.0f, c.tolerance) << "sample " << samples[i];
        }
    }
}

TEST(SampleConverterTest, ChannelsAreAveragedIntoOneVoice)
{
    // Left and right differ: the voice is their mean, frame by frame.
    const std::int16_t frames[] = {1000, 3000, -2000, 0, 32767, 32767, -32768, -32768};
    SampleConverter converter(22050, 22050);
    std::vector<float> mono;
    converter.fromDevice(reinterpret_cast<const char*>(frames), sizeof frames,
                         deviceFormat(QAudioFormat::Int16, 2, 22050), &mono);
    ASSERT_EQ(mono.size(), 4u);
    EXPECT_NEAR(mono[0], 2000 / 32768.0f, 1e-6);
    EXPECT_NEAR(mono[1], -1000 / 32768.0f, 1e-6);
    EXPECT_NEAR(mono[2], 32767 / 32768.0f, 1e-6);
    EXPECT_NEAR(mono[3], -1.0f, 1e-6);

    // A part of a frame at the end of a buffer is not read as a frame.
    std::vector<float> partial;
    SampleConverter other(22050, 22050);
    other.fromDevice(reinterpret_cast<const char*>(frames), sizeof frames - 2,
                     deviceFormat(QAudioFormat::Int16, 2, 22050), &partial);
    EXPECT_EQ(partial.size(), 3u);
}

// A card at 44.1 or 48 kHz: the voice keeps its pitch and length, and a stream cut into buffers
// converts exactly as the whole does, so the joins make no clicks.
TEST(SampleConverterTest, RateChangesKeepPitchAndLengthAcrossBufferJoins)
{
    for (const int cardRate : {44100, 48000, 16000}) {
        SCOPED_TRACE(cardRate);
        const auto voice = sine(22050, 441.0, 22050.0, 12000);

        SampleConverter whole(22050, cardRate);
        QByteArray all;
        whole.toDevice(voice.data(), voice.size(), deviceFormat(QAudioFormat::Int16, 1, cardRate), &all);

        SampleConverter pieces(22050, cardRate);
        QByteArray joined;
        for (std::size_t at = 0; at < voice.size(); at += 2205) {
            pieces.toDevice(voice.data() + at, std::min<std::size_t>(2205, voice.size() - at),
                            deviceFormat(QAudioFormat::Int16, 1, cardRate), &joined);
        }
        // No sample lost or repeated at a join; the carried position may round differently.
        ASSERT_EQ(joined.size(), all.size());
        const auto* a = reinterpret_cast<const std::int16_t*>(all.constData());
        const auto* b = reinterpret_cast<const std::int16_t*>(joined.constData());
        int joinError = 0;
        for (qsizetype i = 0; i < all.size() / 2; ++i) {
            joinError = std::max(joinError, std::abs(a[i] - b[i]));
        }
        EXPECT_LE(joinError, 1);

        const auto count = std::size_t(all.size()) / 2;
        EXPECT_NEAR(double(count), double(cardRate), 2.0); // one second in, one second out
        const auto* out = reinterpret_cast<const std::int16_t*>(all.constData());
        // The same tone: each output sample is the sine at its own time, within the error of a
        // straight line between input samples.
        double worst = 0;
        for (std::size_t i = 0; i + 1 < count; ++i) {
            const double expected = 12000 * std::sin(2 * M_PI * 441.0 * double(i) / cardRate);
            worst = std::max(worst, std::abs(out[i] - expected));
        }
        EXPECT_LT(worst, 12000 * 0.02);

        // And back from the card to the recorder's rate.
        SampleConverter back(cardRate, 22050);
        std::vector<float> recorded;
        back.fromDevice(all.constData(), std::size_t(all.size()),
                        deviceFormat(QAudioFormat::Int16, 1, cardRate), &recorded);
        EXPECT_NEAR(double(recorded.size()), 22050.0, 2.0);
    }
}

} // namespace
