/*
 * Checks how TalkAnimation turns level values into mouth frame indices and steps through them on a
 * virtual clock. The fixture makes 16 "talk" frames and installs TakenFrames as the RecordingSeam,
 * so every frame index shown is appended to seam.frames. Time moves only through advance. The
 * tests cover the level table, the frame sequence and pausing, how setAudioChunks keeps values,
 * replacement from another thread, and folders with fewer frames.
 */
#include "engine/recordingseam.h"
#include "engine/talkanimation.h"
#include "platform/foundation/random.h"
#include "platform/ui/imageview.h"
#include "support/takenframes.h"
#include "support/virtualtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace {

class TalkAnimationTest : public VirtualTimeTest
{
  protected:
    void SetUp() override
    {
        VirtualTimeTest::SetUp();
        makeFrames("talk", 16);
    }
    TakenFrames seam;
    platform::ScopedShared<RecordingSeam> seamScope{seam};
    platform::ImageView view;
};

} // namespace

TEST_F(TalkAnimationTest, LevelToFrameTable)
{
    struct Case
    {
        int value;
        int frame; // 0: a random quiet shape 1..4
    };
    // Values below 4000 pick a random quiet shape; 4096 and 9216 are 4 and 9 times 1024 and land
    // on frames 4 and 9, and the large values saturate at 15.
    const Case cases[] = {
        {-1, 0},     {0, 0},      {3072, 0},   {3999, 0},   {4000, 3},   {4096, 4},
        {9216, 9},   {10023, 9},  {10024, 10}, {10240, 10}, {14423, 10}, {14424, 11},
        {15360, 11}, {27000, 13}, {27648, 14}, {31744, 14}, {36424, 15}, {1 << 20, 15},
    };
    for (const Case& c : cases) {
        if (c.frame != 0) {
            EXPECT_EQ(TalkAnimation::frameIndexForChunk(c.value), c.frame) << c.value;
            continue;
        }
        // Two hundred draws for a quiet value must hit every shape 1..4 and nothing else.
        std::set<int> shapes;
        for (int i = 0; i < 200; ++i) {
            shapes.insert(TalkAnimation::frameIndexForChunk(c.value));
        }
        EXPECT_EQ(shapes, (std::set<int>{1, 2, 3, 4})) << c.value;
    }
}

TEST_F(TalkAnimationTest, ShowsOneMouthFramePerValueThenTheClosedMouthUntilPaused)
{
    TalkAnimation talk;
    EXPECT_EQ(talk.images().size(), 16);
    EXPECT_EQ(talk.repeatCount(), 0);
    EXPECT_TRUE(talk.isTalkAnimationOutOfSoundBins());
    const int values[] = {4096, 9216, 31744, 15360};
    talk.setAudioChunks(values, 4, 0);
    talk.play(&view);
    advance(0.25);
    EXPECT_FALSE(talk.isTalkAnimationOutOfSoundBins());
    advance(2.0);
    EXPECT_TRUE(talk.isTalkAnimationOutOfSoundBins());
    ASSERT_GE(seam.frames.size(), 20u);
    // The four values map to 4, 9, 14 and 11, after which the closed mouth, frame 0, keeps
    // repeating.
    EXPECT_EQ(std::vector<int>(seam.frames.begin(), seam.frames.begin() + 6),
              (std::vector<int>{4, 9, 14, 11, 0, 0}));
    EXPECT_EQ(seam.frames.back(), 0);
    // Running out of values does not finish the animation; it keeps showing frame 0 until paused.
    EXPECT_FALSE(talk.animationFinished());
    EXPECT_EQ(frameIndexOf(view.image()), 0);

    // A new play starts from the first value again.
    seam.frames.clear();
    talk.play(&view);
    // Play shows the first value's frame immediately, before any tick.
    EXPECT_EQ(seam.frames, std::vector<int>{4});
    talk.setAnimationPaused(true);
    advance(0.2);
    EXPECT_FALSE(talk.isTimerRunning());
}

TEST_F(TalkAnimationTest, HandOverKeepsAtLeastOneValue)
{
    TalkAnimation talk;
    const int values[] = {9216, 4096};
    struct Case
    {
        const int* chunks;
        int count;
        std::vector<int> kept;
    };
    // A positive count keeps that many values, zero or a negative count still keeps the first, and
    // a null pointer leaves an empty but non-null list.
    const Case cases[] = {
        {values, 2, {9216, 4096}}, {values, 1, {9216}}, {values, 0, {9216}},
        {values, -20, {9216}},     {nullptr, 5, {}},
    };
    for (const Case& c : cases) {
        talk.setAudioChunks(c.chunks, c.count, 0);
        ASSERT_TRUE(talk.audioChunks());
        EXPECT_EQ(*talk.audioChunks(), c.kept) << c.count;
    }
}

TEST_F(TalkAnimationTest, ValuesReplacedOnAnotherThreadWhileTheClockReads)
{
    TalkAnimation talk;
    const int first[] = {4096};
    talk.setAudioChunks(first, 1, 0);
    std::atomic<bool> stop{false};
    // Keeps replacing the values with 1 to 150 copies of a level between 4 and 9 times 1024.
    std::thread recorder([&] {
        std::vector<int> levels(150);
        for (int n = 0; !stop.load(); ++n) {
            std::fill(levels.begin(), levels.end(), (4 + n % 6) << 10);
            talk.setAudioChunks(levels.data(), 1 + n % 150, 0);
        }
    });
    for (int i = 0; i < 20000; ++i) {
        if (talk.isTalkAnimationOutOfSoundBins()) {
            talk.resetTalkAnimation();
        }
        // Levels 4096 to 9216 map to frames 4..9, and the quiet and closed frames lie below, so
        // any index outside 0..9 means a torn read.
        const int frame = talk.images().indexOf(talk.nextFramePath());
        ASSERT_GE(frame, 0);
        ASSERT_LE(frame, 9);
        // The held snapshot must never be empty, since every handover keeps at least one value.
        const auto held = talk.audioChunks();
        ASSERT_TRUE(held && !held->empty());
    }
    stop = true;
    recorder.join();
}

TEST_F(TalkAnimationTest, FolderWithFewerFramesShowsNothingForTheMissingOnes)
{
    makeFrames("small_talk", 5);
    TalkAnimation talk(false, "small_talk");
    const int loud[] = {31744, 4096};
    talk.setAudioChunks(loud, 2, 0);
    talk.play(&view);
    advance(0.1);
    // In the 5-frame folder, 31744 maps to frame 14, which is absent and records nothing; only
    // 4096's frame 4 appears.
    EXPECT_EQ(seam.frames, std::vector<int>{4});
    talk.setAnimationPaused(true);
    advance(0.2);
}
