#pragma once

#include "platform/audio/audiodevices.h"
#include "platform/foundation/trace.h"
#include "stage/echopalappdelegate.h"
#include "stage/vellumcastviewcontroller.h"
#include "support/launchfixture.h"

#include <gtest/gtest.h>

// The stage on the news desk, with frames for the animations the idle loop and the intro use.
class StageTest : public LaunchTest
{
  protected:
    void SetUp() override
    {
        LaunchTest::SetUp();
        for (const char* folder :
             {"quib_blink", "dorv_blink", "quib_impatient", "quib_listen", "dorv_listen"}) {
            makeFrames(folder, 6);
        }
        makeFrames("dorv_shooes", 80);
        makeFrames("quib_talk", 16);
        makeFrames("dorv_talk", 16);
        makeFrames("app_intro", 20);
        makeSound("dorv_shooes_short");
        makeSound("newsIntro");
    }
    VellumcastViewController* stage()
    {
        return qobject_cast<VellumcastViewController*>(delegate->getMainViewController());
    }
    QStringList started;
    void traceStarts()
    {
        platform::Trace::setSink([this](const QString& kind, const QString& name) {
            if (kind == "animation-start") {
                started << name;
            }
        });
    }
};

// The stage with a microphone that hears only silence, so the recorder runs.
class ListeningStageTest : public StageTest
{
  protected:
    void SetUp() override
    {
        StageTest::SetUp();
        makeFrames("app_intro", 50);
        makeSound("room", 22050 * 20);
        const auto devices =
            platform::AudioDevices::configure("wav:" + bundleDir() + "/SoundsVellumcast/room.wav", "null");
        ASSERT_TRUE(devices) << devices.errorMessage().toStdString();
    }
};
