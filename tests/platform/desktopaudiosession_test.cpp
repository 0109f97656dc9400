// The desktop's audio session follows the chosen input on its own: a microphone that goes away
// or comes back is told to the session's listener once, on the program's clock, without any
// signal from the sound server.

#include "platform/audio/audiodevices.h"
#include "platform/audio/desktopaudiosession.h"
#include "support/virtualtime.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

namespace {

class DesktopAudioSessionTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A present microphone of any kind: the session only asks whether there is one.
        AudioDevices::setInputFactory([] { return std::unique_ptr<AudioInput>(); });
        session.setInputAvailabilityHandler([this](bool available) { told.push_back(available); });
    }
    // Long enough for the session to have looked once.
    void look() { time.scheduler.advance(DesktopAudioSession::kInputCheckInterval * 1.01); }

    VirtualTime time;
    ScopedShared<AudioDevices> devices;
    DesktopAudioSession session;
    std::vector<bool> told;
};

} // namespace

TEST_F(DesktopAudioSessionTest, TellsEachLossAndReturnOnceWhileItLasts)
{
    time.scheduler.advance(5.0);
    EXPECT_TRUE(told.empty());

    AudioDevices::setInputUnplugged(true);
    look();
    EXPECT_EQ(told, std::vector<bool>{false});
    time.scheduler.advance(10.0);
    EXPECT_EQ(told, std::vector<bool>{false}) << "a microphone that stays away is told once";

    AudioDevices::setInputUnplugged(false);
    look();
    EXPECT_EQ(told, (std::vector<bool>{false, true}));

    AudioDevices::setInputUnplugged(true);
    look();
    time.scheduler.advance(3.0);
    EXPECT_EQ(told, (std::vector<bool>{false, true, false})) << "a second loss is told again";
}

TEST_F(DesktopAudioSessionTest, AskingInBetweenDoesNotSwallowAChange)
{
    AudioDevices::setInputUnplugged(true);
    // The stage asks (for the session's category) before the session has looked.
    EXPECT_FALSE(session.hasInput());
    look();
    EXPECT_EQ(told, std::vector<bool>{false});
}

TEST_F(DesktopAudioSessionTest, ANewListenerIsToldOnlyOfChangesAfterItAsked)
{
    session.setInputAvailabilityHandler({});
    AudioDevices::setInputUnplugged(true);
    time.scheduler.advance(3.0);
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(time.scheduler.pendingCount(&session), 0) << "nobody listens, nothing to look for";

    // The listener that comes now finds no microphone by asking; it hears of its return only.
    std::vector<bool> second;
    ASSERT_FALSE(session.hasInput());
    session.setInputAvailabilityHandler([&](bool available) { second.push_back(available); });
    look();
    EXPECT_TRUE(second.empty());
    AudioDevices::setInputUnplugged(false);
    look();
    EXPECT_EQ(second, std::vector<bool>{true});
}
