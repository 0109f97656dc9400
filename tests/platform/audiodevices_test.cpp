#include "platform/audio/audiodevices.h"

#include "platform/audio/file/capturetimeline.h"
#include "platform/audio/file/captureoutput.h"
#include "platform/audio/wavfile.h"
#include "platform/audio/file/wavfileinput.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/virtualscheduler.h"
#include "support/virtualtime.h"

#include <algorithm>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <sys/stat.h>

using namespace platform;

namespace {

class Listener : public AudioOutputListener
{
  public:
    void bufferDone(int id) override { done.push_back(id); }
    void runningChanged(bool running) override { states.push_back(running); }
    std::vector<int> done;
    std::vector<bool> states;
};

class DevicesTest : public ::testing::Test
{
  protected:
    void SetUp() override { freshDevices(); }
    void TearDown() override { m_devices.reset(); }
    // Devices as a new launch has them: "default" for both, with no capture and no factories.
    void freshDevices()
    {
        m_devices.reset();
        m_devices.emplace();
    }
    std::optional<platform::ScopedShared<AudioDevices>> m_devices;
    QString writeWav(const QString& name, const std::vector<std::int16_t>& samples, AudioFormat format = {})
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(
            WavFile::write(path, samples.data(), samples.size() / std::size_t(format.channels), format));
        return path;
    }

    // The first buffer `input` hands over in its first 0.2 s; empty when none came. The input is
    // closed again, so that nothing reaches the buffer after it is returned.
    std::vector<std::int16_t> firstBufferHeard(AudioInput& input)
    {
        std::vector<std::int16_t> first;
        const bool opened = input.open(AudioFormat{}, 2206, [&](const std::int16_t* s, std::size_t n) {
            if (first.empty()) {
                first.assign(s, s + n);
            }
        });
        EXPECT_TRUE(opened && input.start());
        scheduler.advance(0.2);
        input.stop();
        input.close();
        return first;
    }

    VirtualTime time;
    VirtualClock& clock = time.clock;
    VirtualScheduler& scheduler = time.scheduler;
    QTemporaryDir dir;
};

std::vector<std::int16_t> ramp(int n)
{
    std::vector<std::int16_t> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        v[std::size_t(i)] = std::int16_t(i % 30000);
    }
    return v;
}

} // namespace

// A FLAC stream that is only its header, claiming 2^36 - 1 frames of 22050 Hz mono sound.
QString writeFlacClaimingFrames(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    const std::uint64_t total = (std::uint64_t(1) << 36) - 1;
    const std::uint64_t packed = (std::uint64_t(22050) << 44) | (std::uint64_t(15) << 36) | total;
    QByteArray info;
    info += QByteArray::fromHex("10001000000000000000"); // block sizes 4096, frame sizes unknown
    for (int shift = 56; shift >= 0; shift -= 8) {
        info += char((packed >> shift) & 0xff);
    }
    info += QByteArray(16, '\0'); // no checksum
    file.write("fLaC" + QByteArray::fromHex("80000022") + info);
    return path;
}

TEST_F(DevicesTest, SelectionParsesEachChoice)
{
    const QString mic = writeWav(QStringLiteral("mic.wav"), ramp(1000));
    const QString claims = writeFlacClaimingFrames(dir.filePath(QStringLiteral("claims.flac")));
    const QString pipe = dir.filePath(QStringLiteral("pipe.wav"));
    EXPECT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    struct Case
    {
        QString in, out;
        bool ok, hasInput, capture;
    } cases[] = {
        {QStringLiteral("none"), QStringLiteral("null"), true, false, false},
        {QStringLiteral("wav:") + mic, QStringLiteral("wav:") + dir.filePath(QStringLiteral("out.wav")), true,
         true, true},
        {QStringLiteral("wav:") + dir.filePath(QStringLiteral("missing.wav")), QStringLiteral("null"), false,
         false, false},
        {QStringLiteral("microphone"), QStringLiteral("null"), false, false, false},
        {QStringLiteral("none"), QStringLiteral("speaker"), false, false, false},
        {QStringLiteral("wav:"), QStringLiteral("null"), false, false, false},
        // A header's frame count is a claim, not a size: the file holds no sound at all.
        {QStringLiteral("wav:") + claims, QStringLiteral("null"), true, true, false},
        // Only regular files: a pipe with no writer would wait forever.
        {QStringLiteral("wav:") + pipe, QStringLiteral("null"), false, false, false},
        {QStringLiteral("wav:") + dir.path(), QStringLiteral("null"), false, false, false},
    };
    for (const Case& c : cases) {
        freshDevices();
        const auto configured = AudioDevices::configure(c.in, c.out);
        EXPECT_EQ(configured.has_value(), c.ok) << c.in.toStdString() << " " << c.out.toStdString();
        EXPECT_EQ(configured.errorMessage().isEmpty(), c.ok) << configured.errorMessage().toStdString();
        if (!c.ok) {
            continue;
        }
        EXPECT_EQ(AudioDevices::inputAvailable(), c.hasInput);
        EXPECT_EQ(AudioDevices::createInput() != nullptr, c.hasInput);
        EXPECT_NE(AudioDevices::createOutput(), nullptr);
        EXPECT_EQ(AudioDevices::capture() != nullptr, c.capture);
    }
}

TEST_F(DevicesTest, FileInputDeliversExactBuffersOnItsOwnThreadAtTheClocksPace)
{
    const auto samples = ramp(5000);
    ASSERT_TRUE(AudioDevices::configure(QStringLiteral("wav:") + writeWav(QStringLiteral("mic.wav"), samples),
                                        QStringLiteral("null")));
    auto input = AudioDevices::createInput();
    std::vector<std::size_t> sizes;
    std::vector<std::int16_t> heard;
    std::thread::id thread;
    ASSERT_TRUE(input->open(AudioFormat{}, 2206, [&](const std::int16_t* s, std::size_t n) {
        sizes.push_back(n);
        heard.insert(heard.end(), s, s + n);
        thread = std::this_thread::get_id();
    }));
    ASSERT_TRUE(input->start());
    scheduler.advance(0.04);
    // The first buffer ends half a buffer after the start, so it begins half a buffer before.
    EXPECT_TRUE(sizes.empty());
    scheduler.advance(0.32);
    ASSERT_EQ(sizes, (std::vector<std::size_t>{2206, 2206, 2206, 2206}));
    EXPECT_NE(thread, std::this_thread::get_id());
    const std::size_t lead = 2206 / 2;
    EXPECT_TRUE(std::all_of(heard.begin(), heard.begin() + lead, [](std::int16_t v) { return v == 0; }));
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), heard.begin() + lead));
    EXPECT_EQ(heard.back(), 0); // silence after the file
    input->stop();
    scheduler.advance(1.0);
    EXPECT_EQ(sizes.size(), 4u);
    input->close();
}

// On the wall clock the file is heard as a sound device delivers it: on the input's own thread,
// at its own times, with no scheduler at all (this test installs none, so a tick asked of the
// main thread would fail). Waiting here is for the thread, not for a time.
TEST(WavFileInputOnItsOwnThread, DeliversEveryBufferInOrderAndNothingAfterTheStop)
{
    using namespace std::chrono_literals;
    const auto samples = ramp(5000);
    WavFileInput input(std::make_shared<const std::vector<std::int16_t>>(samples), std::nullopt,
                       WavFileInput::Pacing::OwnThread);
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::size_t> sizes;
    std::vector<std::int16_t> heard;
    bool onMainThread = false;
    const auto mainThread = std::this_thread::get_id();
    ASSERT_TRUE(input.open(AudioFormat{}, 1000, [&](const std::int16_t* s, std::size_t n) {
        std::scoped_lock lock(mutex);
        sizes.push_back(n);
        heard.insert(heard.end(), s, s + n);
        onMainThread = onMainThread || std::this_thread::get_id() == mainThread;
        arrived.notify_all();
    }));
    auto waitFor = [&](std::size_t buffers) {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, 20s, [&] { return sizes.size() >= buffers; });
    };
    ASSERT_TRUE(input.start());
    ASSERT_TRUE(waitFor(3));
    input.stop();
    std::size_t atStop = 0;
    {
        std::scoped_lock lock(mutex);
        atStop = sizes.size();
    }
    // A restart goes on where the file had got to, and a pump delivers at once beside the
    // input's own buffers.
    ASSERT_TRUE(input.start());
    ASSERT_TRUE(input.pump());
    ASSERT_TRUE(waitFor(atStop + 4));
    input.stop();
    {
        std::scoped_lock lock(mutex);
        atStop = sizes.size();
    }
    input.close(); // joins the input's thread: a buffer that followed the stop would be counted by now
    std::scoped_lock lock(mutex);
    EXPECT_EQ(sizes.size(), atStop);
    EXPECT_EQ(input.buffersDelivered(), int(atStop));
    EXPECT_TRUE(std::all_of(sizes.begin(), sizes.end(), [](std::size_t n) { return n == 1000; }));
    EXPECT_FALSE(onMainThread);
    ASSERT_GE(heard.size(), samples.size());
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), heard.begin()));
    EXPECT_TRUE(std::all_of(heard.begin() + std::ptrdiff_t(samples.size()), heard.end(),
                            [](std::int16_t v) { return v == 0; }));
}

// The program runs on the wall clock: its file microphone must not need the main thread either.
TEST(WavFileInputOnItsOwnThread, IsWhatTheProgramGetsOnTheWallClock)
{
    using namespace std::chrono_literals;
    platform::ScopedShared<AudioDevices> devices;
    QTemporaryDir dir;
    const auto samples = ramp(3000);
    const QString path = dir.filePath(QStringLiteral("mic.wav"));
    ASSERT_TRUE(WavFile::write(path, samples.data(), samples.size(), AudioFormat{}));
    ASSERT_TRUE(AudioDevices::configure(QStringLiteral("wav:") + path, QStringLiteral("null")));
    auto input = AudioDevices::createInput();
    ASSERT_TRUE(input);
    std::mutex mutex;
    std::condition_variable arrived;
    int buffers = 0;
    ASSERT_TRUE(input->open(AudioFormat{}, 500, [&](const std::int16_t*, std::size_t) {
        std::scoped_lock lock(mutex);
        ++buffers;
        arrived.notify_all();
    }));
    ASSERT_TRUE(input->start());
    {
        std::unique_lock lock(mutex);
        EXPECT_TRUE(arrived.wait_for(lock, 20s, [&] { return buffers >= 2; }));
    }
    input->close();
}

TEST_F(DevicesTest, FileInputHearsTheRoomFromWhereItHasGot)
{
    const auto samples = ramp(30000);
    ASSERT_TRUE(AudioDevices::configure(QStringLiteral("wav:") + writeWav(QStringLiteral("mic.wav"), samples),
                                        QStringLiteral("null")));
    scheduler.advance(1.0); // the recorder is off for the first second
    auto input = AudioDevices::createInput();
    const std::vector<std::int16_t> first = firstBufferHeard(*input);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first[0], samples[22050 - 2206 / 2]);
}

TEST_F(DevicesTest, AnUnpluggedInputIsGoneUntilPluggedInAndThenHearsTheRoomFromThere)
{
    const auto samples = ramp(60000);
    ASSERT_TRUE(AudioDevices::configure(QStringLiteral("wav:") + writeWav(QStringLiteral("mic.wav"), samples),
                                        QStringLiteral("null")));
    AudioDevices::setInputUnplugged(true);
    EXPECT_FALSE(AudioDevices::inputAvailable());
    EXPECT_EQ(AudioDevices::createInput(), nullptr);
    EXPECT_EQ(AudioDevices::inputMissingReason(), QStringLiteral("The microphone was unplugged"));
    scheduler.advance(1.0);
    AudioDevices::setInputUnplugged(false);
    ASSERT_TRUE(AudioDevices::inputAvailable());
    EXPECT_TRUE(AudioDevices::inputMissingReason().isEmpty());
    auto input = AudioDevices::createInput();
    ASSERT_NE(input, nullptr);
    const std::vector<std::int16_t> first = firstBufferHeard(*input);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first[0], samples[22050 - 2206 / 2]) << "the file goes on where the room has got meanwhile";
}

TEST_F(DevicesTest, FileInputRejectsOtherRates)
{
    const auto configured = AudioDevices::configure(
        QStringLiteral("wav:") + writeWav(QStringLiteral("cd.wav"), ramp(100), AudioFormat{44100, 1, 16}),
        QStringLiteral("null"));
    EXPECT_FALSE(configured);
    EXPECT_TRUE(configured.errorMessage().contains(QStringLiteral("22050")))
        << configured.errorMessage().toStdString();
}

// The microphone file is read a second at a time where the input has got to, forwards, across
// the end of what was read, back (a restart hears the room from its own time) and past the end,
// and gives what reading it whole gave: its channels mixed, silence before and after it.
TEST_F(DevicesTest, FileInputReadsTheFileWhereItIsHeard)
{
    std::vector<std::int16_t> stereo;
    std::vector<std::int16_t> mixed;
    constexpr int kFrames = 30000;
    for (int i = 0; i < kFrames; ++i) {
        const auto left = std::int16_t(i % 3000);
        const auto right = std::int16_t(-(i % 1001));
        stereo.push_back(left);
        stereo.push_back(right);
        mixed.push_back(std::int16_t((left + right) / 2));
    }
    auto file =
        WavFileInput::openFile(writeWav(QStringLiteral("stereo.wav"), stereo, AudioFormat{22050, 2, 16}));
    ASSERT_TRUE(file);
    for (const std::int64_t position :
         {0, 700, 100, -300, -2000, 21500, 22000, 23100, 29800, 29999, 30000, 40000, 2500}) {
        SCOPED_TRACE(position);
        std::vector<std::int16_t> heard(1000, 1);
        WavFileInput::readFile(**file, position, heard.data(), heard.size());
        for (std::size_t i = 0; i < heard.size(); ++i) {
            const std::int64_t at = position + std::int64_t(i);
            const std::int16_t expected = at >= 0 && at < kFrames ? mixed[std::size_t(at)] : 0;
            ASSERT_EQ(heard[i], expected) << i;
        }
    }
}

TEST_F(DevicesTest, CaptureOutputPlaysAtTheClocksPaceAndDrains)
{
    CaptureOutput out;
    Listener listener;
    ASSERT_TRUE(out.open(AudioFormat{}, &listener));
    const auto a = ramp(2205);
    const auto b = ramp(1000);
    ASSERT_TRUE(out.enqueue(0, a.data(), a.size()));
    ASSERT_TRUE(out.enqueue(1, b.data(), b.size()));
    out.stop(false); // a drain asked for before the start
    ASSERT_TRUE(out.start());
    scheduler.advance(0.05);
    EXPECT_EQ(listener.states, std::vector<bool>{true});
    EXPECT_EQ(out.heard().size(), 1102u);
    scheduler.advance(0.06);
    EXPECT_EQ(listener.done, std::vector<int>{0});
    scheduler.advance(0.1);
    EXPECT_EQ(listener.done, (std::vector<int>{0, 1}));
    EXPECT_EQ(listener.states, (std::vector<bool>{true, false}));
    EXPECT_EQ(out.heard().size(), a.size() + b.size());
}

TEST_F(DevicesTest, ImmediateStopDropsTheQueueAndCloseSilencesTheListener)
{
    CaptureOutput out;
    Listener listener;
    ASSERT_TRUE(out.open(AudioFormat{}, &listener));
    const auto a = ramp(22050);
    ASSERT_TRUE(out.enqueue(0, a.data(), a.size()));
    ASSERT_TRUE(out.start());
    scheduler.advance(0.2);
    out.stop(true);
    EXPECT_FALSE(out.isRunning());
    out.close();
    scheduler.advance(1.0);
    EXPECT_EQ(listener.states, std::vector<bool>{true});
    EXPECT_TRUE(listener.done.empty());
    EXPECT_LT(out.heard().size(), 5000u);
}

TEST_F(DevicesTest, CaptureWritesWhatWasHeardAtTheTimeItWasHeard)
{
    const QString path = dir.filePath(QStringLiteral("heard.wav"));
    ASSERT_TRUE(AudioDevices::configure(QStringLiteral("none"), QStringLiteral("wav:") + path));
    scheduler.advance(0.5);
    auto out = AudioDevices::createOutput();
    Listener listener;
    ASSERT_TRUE(out->open(AudioFormat{}, &listener));
    const std::vector<std::int16_t> tone(2205, 1000);
    ASSERT_TRUE(out->enqueue(0, tone.data(), tone.size()));
    out->stop(false);
    ASSERT_TRUE(out->start());
    scheduler.advance(1.0);
    const auto flushed = AudioDevices::flushCapture();
    ASSERT_TRUE(flushed) << flushed.errorMessage().toStdString();
    const auto contents = WavFile::read(path);
    ASSERT_TRUE(contents) << contents.errorMessage().toStdString();
    const std::vector<std::int16_t>& written = contents->samples;
    const AudioFormat format = contents->format;
    EXPECT_EQ(format, AudioFormat{});
    ASSERT_GE(written.size(), 11025u + 2205u);
    EXPECT_EQ(written[11024], 0);
    EXPECT_EQ(written[11025], 1000);
    EXPECT_EQ(written[11025 + 2204], 1000);
}

// A queued buffer can be given other samples until the output begins to play it, and a drain
// that has not completed can be taken back.
TEST_F(DevicesTest, QueuedBuffersCanBeReplacedUntilTheyBeginAndADrainTakenBack)
{
    CaptureOutput out;
    Listener listener;
    ASSERT_TRUE(out.open(AudioFormat{}, &listener));
    const std::vector<std::int16_t> a(2205, 100), b(2205, 200), c(2205, 300), d(2205, 400);
    ASSERT_TRUE(out.enqueue(0, a.data(), a.size()));
    ASSERT_TRUE(out.enqueue(1, b.data(), b.size()));
    ASSERT_TRUE(out.start());
    scheduler.advance(0.05);
    // Half of the first has played: it stays as it was; the second has not begun.
    EXPECT_FALSE(out.replace(0, c.data(), c.size()));
    EXPECT_TRUE(out.replace(1, c.data(), c.size()));
    EXPECT_FALSE(out.replace(7, c.data(), c.size()));
    out.stop(false);
    out.cancelDrain();
    scheduler.advance(0.3);
    // Nothing was queued after the drain was taken back: the output runs on in silence.
    EXPECT_TRUE(out.isRunning());
    ASSERT_TRUE(out.enqueue(2, d.data(), d.size()));
    scheduler.advance(0.2);
    const auto& heard = out.heard();
    ASSERT_GE(heard.size(), 3u * 2205u);
    EXPECT_EQ(heard[0], 100);
    EXPECT_EQ(heard[2205], 300);
    EXPECT_EQ(heard.back(), 400);
    EXPECT_EQ(listener.done, (std::vector<int>{0, 1, 2}));
    out.stop(false);
    scheduler.advance(0.1);
    EXPECT_FALSE(out.isRunning());
}
