#pragma once

#include "engine/soundanimation.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/foundation/userdefaults.h"
#include "platform/foundation/virtualscheduler.h"
#include "platform/ui/application.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// A virtual clock and a scheduler on it, installed as the program's for as long as this lives.
struct VirtualTime
{
    explicit VirtualTime(double start = platform::VirtualClock::kDefaultStart) : clock(start) {}

    platform::VirtualClock clock;
    platform::VirtualScheduler scheduler{clock};

  private:
    platform::ScopedShared<platform::Clock> m_clockScope{clock};
    platform::ScopedShared<platform::Scheduler> m_schedulerScope{scheduler};
};

// A test on the virtual clock, in a fresh home folder and a fresh bundle folder, with the
// random source seeded. Time moves only through advance(); posted events are delivered on the
// way, as the program's event loop would.
class VirtualTimeTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // Moves time forward in steps of at most `step` seconds, delivering posted events.
    void advance(double seconds, double step = 0.01);
    [[nodiscard]] double now() const { return clock->now(); }
    // The bundle folder of this test; files written under it are found by the program.
    [[nodiscard]] QString bundleDir() const { return bundle.path(); }
    [[nodiscard]] QString homeDir() const { return home.path(); }
    // Writes `count` small JPEG frames named <folder>_0000.jpg ... into the animations folder of
    // the current device, each a flat colour that encodes its index.
    void makeFrames(const QString& folder, int count);
    // Writes a silent WAV of `samples` samples (22050 Hz, mono, 16-bit) as a bundle sound.
    void makeSound(const QString& name, int samples = 2205);

    // Fresh at every SetUp(); installed until the next SetUp() or the end of the test.
    platform::VirtualClock* clock = nullptr;
    platform::VirtualScheduler* scheduler = nullptr;
    QTemporaryDir home;
    QTemporaryDir bundle;

  private:
    // A test's own application, user defaults and animation state (start picture, image cache):
    // nothing a test leaves in them reaches the next, and the defaults read and write the file in
    // this test's home.
    struct FreshServices
    {
        platform::ScopedShared<platform::UserDefaults> defaults;
        platform::ScopedShared<platform::Application> application;
        platform::ScopedShared<SoundAnimation::ClassState> animations;
    };

    std::optional<VirtualTime> m_time;
    std::optional<FreshServices> m_services;
};

// The colour index a frame written by makeFrames() was given, read back from an image.
int frameIndexOf(const QImage& image);
