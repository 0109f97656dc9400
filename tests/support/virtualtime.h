#pragma once

#include "platform/foundation/clock.h"
#include "platform/foundation/virtualscheduler.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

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

    std::unique_ptr<platform::VirtualClock> clock;
    std::unique_ptr<platform::VirtualScheduler> scheduler;
    QTemporaryDir home;
    QTemporaryDir bundle;
};

// The colour index a frame written by makeFrames() was given, read back from an image.
int frameIndexOf(const QImage& image);
