/*
 * Runs each test on a freshly installed virtual clock and scheduler. Paths, services, random seed
 * and the trace and analytics sinks are reset in SetUp. The helpers write frame and sound fixtures
 * into the test's bundle folder.
 */
#include "support/virtualtime.h"

#include "engine/soundanimation.h"
#include "platform/audio/wavfile.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/random.h"
#include "platform/foundation/trace.h"
#include "platform/services/analyticssink.h"
#include "platform/ui/device.h"

#include <QDir>
#include <QFile>
#include <QImage>

void VirtualTimeTest::SetUp()
{
    // emplace destroys the previous test's VirtualTime before building the new one, so only one
    // clock and scheduler are installed at a time.
    m_time.emplace();
    clock = &m_time->clock;
    scheduler = &m_time->scheduler;
    // Home is set before the services are built, so the fresh user defaults use this test's home
    // file.
    platform::Paths::setHome(home.path());
    platform::Paths::setBundle(bundle.path());
    m_services.emplace();
    platform::Random::shared().seed(1);
    platform::AnalyticsSink::shared().setLogPath({});
    platform::AnalyticsSink::shared().setListener({});
    platform::Trace::setSink({});
}

void VirtualTimeTest::TearDown()
{
    // Posted events are delivered while the services still exist, so handlers never run against
    // torn-down state.
    QCoreApplication::processEvents();
    platform::Trace::setSink({});
    platform::AnalyticsSink::shared().setListener({});
    m_services.reset();
    // The device kind is put back to Tablet for the next test. The clock is left installed until
    // the next SetUp.
    platform::Device::setKind(platform::DeviceKind::Tablet);
}

void VirtualTimeTest::advance(double seconds, double step)
{
    const double end = clock->now() + seconds;
    // The 1e-9 tolerance stops rounding from adding a near-empty step. For example, advance(0.03)
    // runs three 0.01 steps, and the final advanceTo lands exactly on the end.
    while (clock->now() < end - 1e-9) {
        scheduler->advanceTo(std::min(end, clock->now() + step));
        QCoreApplication::processEvents();
    }
    scheduler->advanceTo(end);
    QCoreApplication::processEvents();
}

void VirtualTimeTest::makeFrames(const QString& folder, int count)
{
    const QString dir = bundle.path() + "/" + SoundAnimation::getAnimationsFolder() + folder;
    QDir().mkpath(dir);
    for (int i = 0; i < count; ++i) {
        QImage image(16, 12, QImage::Format_RGB32);
        // Red encodes the frame index as 10*(i%25): frame 7 gets 70, and frame 27 wraps to 20.
        image.fill(QColor(10 * (i % 25), 0, 0));
        image.save(QStringLiteral("%1/%2_%3.jpg").arg(dir, folder).arg(i, 4, 10, QChar('0')), "JPG", 100);
    }
}

void VirtualTimeTest::makeSound(const QString& name, int samples)
{
    QDir().mkpath(bundle.path() + "/SoundsVellumcast");
    const std::vector<std::int16_t> silence(std::size_t(samples), 0);
    // ASSERT_TRUE fails the test and returns from this helper only, so callers keep running.
    ASSERT_TRUE(platform::WavFile::write(bundle.path() + "/SoundsVellumcast/" + name + ".wav", silence.data(),
                                         silence.size(), platform::AudioFormat{}));
}

int frameIndexOf(const QImage& image)
{
    if (image.isNull()) {
        return -1;
    }
    // Rounds the red value to the nearest multiple of 10 to absorb JPEG noise. A red of 68 gives
    // (68+5)/10 = 7. A null image gives -1.
    return (qRed(image.pixel(image.width() / 2, image.height() / 2)) + 5) / 10;
}
