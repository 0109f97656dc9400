/*
 * Tests a view that shows a SoundAnimation's frames and sends each to the recording on the view's
 * own layer at its position. A LayerSeam, installed as the shared RecordingSeam for each test,
 * records every image it is sent and lets a test say whether recording has ended. Virtual time
 * drives the animation's timer, and animationOn must wire the animation to the view before play.
 */
#include "engine/pimsyanimatedview.h"
#include "engine/recordingseam.h"
#include "engine/soundanimation.h"
#include "platform/foundation/sharedinstance.h"
#include "support/virtualtime.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct LayerEvent
{
    QString path;
    int layer;
    QPointF position;
};

class LayerSeam : public RecordingSeam
{
  public:
    // Keeps path, layer and position of each image; the last two arguments are ignored.
    void addImage(const QString& path, int layer, QPointF position, double, double) override
    {
        events.push_back({path, layer, position});
    }
    // Lets a test choose whether the recording counts as ended, which decides whether removal
    // still writes to the layer.
    [[nodiscard]] bool isEndTimeSet() const override { return ended; }
    std::vector<LayerEvent> events;
    bool ended = false;
};

class PimsyAnimatedViewTest : public VirtualTimeTest
{
  protected:
    void SetUp() override
    {
        VirtualTimeTest::SetUp();
        makeFrames("tv", 4);
    }
    std::shared_ptr<SoundAnimation> animationOn(PimsyAnimatedView& view)
    {
        // Same layer index as the view and the view as delegate, so frames reach the view and its
        // layer.
        auto a = SoundAnimation::animationWithFolder("tv", SoundNames());
        a->setLayerIndex(view.layerIndex());
        a->setDelegate(&view);
        view.setCurrentAnimation(a);
        return a;
    }
    LayerSeam seam;
    // Declared after seam, so the seam is uninstalled before it is destroyed.
    platform::ScopedShared<RecordingSeam> seamScope{seam};
};

} // namespace

TEST_F(PimsyAnimatedViewTest, FramesReachTheViewAndItsOwnLayerAtItsPosition)
{
    PimsyAnimatedView view(44);
    view.move(120, 40);
    animationOn(view);
    view.play();
    // Frame 0 shows at play and one follows every 0.1 s, so at 0.25 s frame 2 shows and frames 0,
    // 1 and 2 were recorded.
    advance(0.25);
    EXPECT_EQ(frameIndexOf(view.image()), 2);
    ASSERT_EQ(seam.events.size(), 3u);
    for (const auto& e : seam.events) {
        EXPECT_EQ(e.layer, 44);
        EXPECT_EQ(e.position, QPointF(120, 40));
    }
}

TEST_F(PimsyAnimatedViewTest, PlayingAgainStartsFromTheFirstFrame)
{
    PimsyAnimatedView view(44);
    animationOn(view);
    view.play();
    advance(0.25);
    ASSERT_EQ(frameIndexOf(view.image()), 2);
    // Playing again goes back to frame 0 at once, without waiting for the timer.
    view.play();
    EXPECT_EQ(frameIndexOf(view.image()), 0);
    advance(0.1);
    EXPECT_EQ(frameIndexOf(view.image()), 1);
}

TEST_F(PimsyAnimatedViewTest, RemoveMeEmptiesTheLayerUnlessTheRecordingHasEnded)
{
    for (const bool ended : {false, true}) {
        SCOPED_TRACE(ended ? "after the end" : "while recording");
        seam.events.clear();
        seam.ended = ended;
        PimsyAnimatedView view(44);
        auto a = animationOn(view);
        view.play();
        advance(0.15);
        const size_t before = seam.events.size();
        // While recording, removal sends one more image, a null path on layer 44, which empties
        // that layer; after the end it sends nothing.
        view.removeMe();
        EXPECT_TRUE(view.removeFlag());
        EXPECT_TRUE(view.isHidden());
        if (ended) {
            EXPECT_EQ(seam.events.size(), before);
        } else {
            ASSERT_EQ(seam.events.size(), before + 1);
            EXPECT_TRUE(seam.events.back().path.isNull());
            EXPECT_EQ(seam.events.back().layer, 44);
        }
        // Nothing more is shown or recorded once removed.
        const size_t after = seam.events.size();
        // A full second would pass ten frames, so an unchanged count shows nothing is drawn once
        // removed.
        advance(1.0);
        EXPECT_EQ(seam.events.size(), after);
        EXPECT_FALSE(a->isTimerRunning());
    }
}

TEST_F(PimsyAnimatedViewTest, AnAnimationKeptElsewhereOutlivesItsViewSafely)
{
    std::shared_ptr<SoundAnimation> kept;
    {
        PimsyAnimatedView view(44);
        kept = animationOn(view);
        view.play();
        advance(0.15);
    }
    // The view is gone: its animation must neither call into it nor keep recording for it.
    const size_t before = seam.events.size();
    advance(1.0);
    // Destroying the view cleared the animation's delegate, so the animation no longer calls into
    // it.
    EXPECT_EQ(kept->delegate(), nullptr);
    EXPECT_EQ(seam.events.size(), before);
}
