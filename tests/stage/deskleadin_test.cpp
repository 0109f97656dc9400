// The announcement of a full-screen ad on the news desk: it runs to its end, and no show can be
// recorded from under it.

#include "stage/stagetest.h"

namespace {

class LeadInTest : public StageTest
{
  protected:
    void SetUp() override
    {
        StageTest::SetUp();
        makeSound("word_sponsor", 22050);
        launch();
        advance(6.0); // past the intro
    }
};

TEST_F(LeadInTest, NoRecordingStartsWhileTheAnnouncementPlays)
{
    VellumcastViewController* desk = stage();
    desk->playAnimation(desk->animFullScreenAd());
    ASSERT_EQ(desk->currAnimation(), desk->animFullScreenAd().get());
    desk->toggleRecording();
    EXPECT_FALSE(desk->isRecording());
    // Nor does another animation take its place.
    desk->playAnimation(desk->animations().front());
    EXPECT_EQ(desk->currAnimation(), desk->animFullScreenAd().get());

    // Once it is over, the button records again.
    advance(3.0);
    ASSERT_NE(desk->currAnimation(), desk->animFullScreenAd().get());
    desk->toggleRecording();
    EXPECT_TRUE(desk->isRecording());
    desk->stopAnimationRecording(false);
}

} // namespace
