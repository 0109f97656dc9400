#include "engine/gizmarhornanimation.h"
#include "engine/infiniterepeatedanimation.h"
#include "engine/randomrepeatedanimation.h"
#include "engine/recordingseam.h"
#include "engine/repeatedanimation.h"
#include "engine/swiperotateanimation.h"
#include "platform/ui/imageview.h"
#include "support/virtualtime.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

// The frame rules of the animation variants, each case a scripted run: what the animation is,
// what the user (or the player) does after a number of frames have been taken, and the frames
// taken, the takes on which a sound was asked for and whether the animation finished.

namespace {

class TakenFrames : public RecordingSeam
{
  public:
    void addImage(const QString& path, double) override { frames.push_back(frameNumber(path)); }
    void addImage(const QString& path, int, QPointF, double, double) override
    {
        frames.push_back(frameNumber(path));
    }
    static int frameNumber(const QString& path) { return path.section('_', -1).section('.', 0, 0).toInt(); }
    std::vector<int> frames;
};

// Answers the horn's questions as the player would; sounds are noted with the take they came on.
class ScriptedPlayer : public SoundAnimationDelegate
{
  public:
    explicit ScriptedPlayer(const TakenFrames& seam) : m_seam(seam) {}
    void animationPlaySound(const QString& path) override
    {
        soundTakes.push_back(int(m_seam.frames.size()));
        sounds << path.section('/', -1).section('.', 0, 0);
    }
    void animationDidFinish(SoundAnimation*) override { ++finished; }
    bool animationIsAudioPlaying() override { return playing; }
    bool animationIsAudioFinishingStage() override { return finishing; }

    std::vector<int> soundTakes;
    QStringList sounds;
    int finished = 0;
    bool playing = false;
    bool finishing = false;

  private:
    const TakenFrames& m_seam;
};

// "0-3,5,3-4*2" -> 0 1 2 3 5 3 4 3 4
std::vector<int> frames(const QString& spec)
{
    std::vector<int> out;
    for (const QString& token : spec.split(',', Qt::SkipEmptyParts)) {
        const int times = token.contains('*') ? token.section('*', 1).toInt() : 1;
        const QString range = token.section('*', 0, 0);
        const int from = range.section('-', 0, 0).toInt();
        const int to = range.contains('-') ? range.section('-', 1).toInt() : from;
        for (int n = 0; n < times; ++n) {
            for (int f = from; f <= to; ++f) {
                out.push_back(f);
            }
        }
    }
    return out;
}

struct Scene;
using Action = std::function<void(Scene&)>;

struct Case
{
    const char* name;
    std::function<std::shared_ptr<SoundAnimation>()> make;
    // Actions after that many frames have been taken.
    std::map<int, Action> after;
    QString frames;
    std::vector<int> soundTakes;
    bool finishes = true;
};

struct Scene
{
    SoundAnimation& animation;
    ScriptedPlayer& player;
    platform::ImageView& view;
    template <class T> T& as() { return dynamic_cast<T&>(animation); }
};

class AnimationVariantsTest : public VirtualTimeTest
{
  protected:
    void SetUp() override
    {
        VirtualTimeTest::SetUp();
        RecordingSeam::setShared(&seam);
        makeFrames("ten", 10);
        makeFrames("twenty", 20);
        makeSound("ding");
        makeSound("dong");
        makeSound("dung");
    }
    void TearDown() override
    {
        RecordingSeam::setShared(nullptr);
        VirtualTimeTest::TearDown();
    }

    void check(const Case& c)
    {
        SCOPED_TRACE(c.name);
        seam.frames.clear();
        ScriptedPlayer player(seam);
        platform::ImageView view;
        auto animation = c.make();
        animation->setDelegate(&player);
        Scene run{*animation, player, view};
        std::map<int, Action> pending = c.after;
        animation->play(&view);
        for (int tick = 0; tick < 200 && player.finished == 0; ++tick) {
            auto due = pending.find(int(seam.frames.size()));
            if (due != pending.end()) {
                due->second(run);
                pending.erase(due);
            }
            advance(0.1);
        }
        advance(1.0);
        EXPECT_EQ(seam.frames, frames(c.frames));
        EXPECT_EQ(player.soundTakes, c.soundTakes);
        EXPECT_EQ(player.finished, c.finishes ? 1 : 0);
        EXPECT_TRUE(pending.empty()) << "actions never reached";
        animation->setAnimationPaused(true);
        advance(0.2);
    }

    TakenFrames seam;
};

const SoundNames ding{QStringList{"ding"}};

template <class T> std::function<std::shared_ptr<SoundAnimation>()> make(std::function<void(T&)> configure)
{
    return [configure] {
        auto a = std::make_shared<T>("ten", ding);
        configure(*a);
        return a;
    };
}

std::shared_ptr<RepeatedAnimation> straw(int soundFrameStart)
{
    auto a = RepeatedAnimation::animationWithFolder("ten", ding);
    a->setRepeatStartFrame(5);
    a->setRepeatSoundStartFrame(5);
    if (soundFrameStart >= 0) {
        a->setSoundFrameStart(soundFrameStart);
    }
    return a;
}

std::shared_ptr<InfiniteRepeatedAnimation> squirt()
{
    auto a = std::make_shared<InfiniteRepeatedAnimation>("twenty", ding);
    a->setRepeatStartFrame(13);
    a->setRepeatEndFrame(18);
    a->setMinRepeatCount(10000);
    a->setVariableRepeatCount(10000);
    return a;
}

std::shared_ptr<GizmarHornAnimation> horn(bool playOutEnding)
{
    auto a = GizmarHornAnimation::animationWithFolder("ten", ding);
    a->setPlayOutEnding(playOutEnding);
    return a;
}

} // namespace

TEST_F(AnimationVariantsTest, RepeatedAnimationRestartsItsSegmentOnASecondPress)
{
    const std::vector<Case> cases = {
        {"one pass: the sound starts at the repeat sound frame", [] { return straw(-1); }, {}, "0-9", {5}},
        {"repeatAgain at frame 8 goes back to 5 and restarts the sound",
         [] { return straw(-1); },
         {{9, [](Scene& r) { r.as<RepeatedAnimation>().setRepeatAgain(true); }}},
         "0-8,5-9",
         {5, 9}},
        {"play again at frame 8 goes back to 5",
         [] { return straw(-1); },
         {{9, [](Scene& r) { r.animation.play(&r.view); }}},
         "0-8,5-9",
         {5, 9}},
        {"a press before the repeat start plays from the beginning",
         [] { return straw(-1); },
         {{3, [](Scene& r) { r.animation.play(&r.view); }}},
         "0-2,0-9",
         {8}},
        {"clock sound frame on the repeat sound frame starts one sound",
         [] { return straw(5); },
         {},
         "0-9",
         {5}},
        {"after another animation a replay starts from frame 0",
         [] { return straw(-1); },
         {{9,
           [](Scene& r) {
               SoundAnimation other;
               r.animation.checkIfBetweenOtherAnimation(&other);
               r.animation.play(&r.view);
           }}},
         "0-8,0-9",
         {5, 14}},
        {"told about itself it keeps its place",
         [] { return straw(-1); },
         {{9,
           [](Scene& r) {
               r.animation.checkIfBetweenOtherAnimation(&r.animation);
               r.animation.play(&r.view);
           }}},
         "0-8,5-9",
         {5, 9}},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

TEST_F(AnimationVariantsTest, RandomAndInfiniteRepeatsOfTheMiddleSegment)
{
    const std::vector<Case> cases = {
        {"the middle plays minRepeatCount times with its own sounds",
         [] {
             auto a = RandomRepeatedAnimation::animationWithFolder(
                 "ten", ding, SoundNames(QStringList{"dong"}), SoundNames(QStringList{"dung"}));
             a->setRepeatStartFrame(3);
             a->setRepeatEndFrame(5);
             a->setRepeateSoundFrameStart(3);
             a->setEndedSoundFrameStart(6);
             a->setMinRepeatCount(2);
             a->setVariableRepeatCount(1);
             return a;
         },
         {},
         "0-5,3-5,6-9",
         {3, 6, 9}},
        {"a variable count of 0 counts as 1",
         make<RandomRepeatedAnimation>([](RandomRepeatedAnimation& a) {
             a.setRepeatStartFrame(3);
             a.setRepeatEndFrame(5);
             a.setMinRepeatCount(1);
             a.setVariableRepeatCount(0);
         }),
         {},
         "0-9",
         {0}},
        {"held: the middle loops until released, then the end plays once",
         [] { return squirt(); },
         {{30, [](Scene& r) { r.as<InfiniteRepeatedAnimation>().setStopLooping(true); }}},
         "0-18,13-18,13-19",
         {0}},
        {"never released: it keeps looping", [] { return squirt(); }, {}, "0-18,13-18*30", {0}, false},
        {"skipLoop with the release jumps to the end of the loop",
         [] { return squirt(); },
         {{15,
           [](Scene& r) {
               r.as<InfiniteRepeatedAnimation>().setSkipLoop(true);
               r.as<InfiniteRepeatedAnimation>().setStopLooping(true);
           }}},
         "0-14,18-19",
         {0}},
    };
    for (const Case& c : cases) {
        if (!c.finishes) {
            // A loop that never ends: take a fixed number of frames instead of waiting.
            seam.frames.clear();
            auto a = c.make();
            ScriptedPlayer player(seam);
            a->setDelegate(&player);
            platform::ImageView view;
            a->play(&view);
            advance(19 * 0.1 + 30 * 6 * 0.1 - 0.05);
            EXPECT_EQ(seam.frames, frames(c.frames)) << c.name;
            EXPECT_EQ(player.finished, 0) << c.name;
            a->setAnimationPaused(true);
            advance(0.2);
            continue;
        }
        check(c);
    }
}

TEST_F(AnimationVariantsTest, SwipeRotationTurnsAgainFromFrameZero)
{
    auto rotation = [](int soundFrameStart) {
        return [soundFrameStart] {
            auto a = SwipeRotateAnimation::animationWithFolder("ten", ding);
            a->setRepeatFrameRestart(6);
            a->setSoundFrameStart(soundFrameStart);
            return std::shared_ptr<SoundAnimation>(a);
        };
    };
    const Action swipe = [](Scene& r) { r.as<SwipeRotateAnimation>().setRepeatAgain(true); };
    const std::vector<Case> cases = {
        {"no second swipe", rotation(0), {}, "0-9", {0}},
        {"swiped again at frame 7: frame 0 next, sound again", rotation(0), {{8, swipe}}, "0-7,0-9", {0, 8}},
        {"swiped before the restart frame: turns back on reaching it",
         rotation(0),
         {{4, swipe}},
         "0-5,0-9",
         {0, 6}},
        {"sound on the restart frame belongs to the new turn", rotation(6), {{5, swipe}}, "0-5,0-9", {12}},
        {"a new play forgets an earlier swipe",
         rotation(0),
         {{3,
           [](Scene& r) {
               r.as<SwipeRotateAnimation>().setRepeatAgain(true);
               r.animation.play(&r.view);
           }}},
         "0-2,0-9",
         {0, 3}},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

TEST_F(AnimationVariantsTest, HornFollowsItsHeldSound)
{
    const Action starts = [](Scene& r) { r.player.playing = true; };
    const Action released = [](Scene& r) { r.player.finishing = true; };
    const Action ends = [](Scene& r) { r.player.playing = false; };
    const std::vector<Case> cases = {
        {"pending, held, released: holds the loop end frame until the sound stops",
         [] { return horn(false); },
         {{3, starts}, {13, released}, {16, ends}},
         "0-4,3-4*4,5*3",
         {0}},
        {"released with play-out: the ending runs at double speed and holds the last frame",
         [] { return horn(true); },
         {{3, starts}, {13, released}, {17, ends}},
         "0-4,3-4*4,6,8,9,9",
         {0}},
        {"a sound that never starts ends the horn instead of looping for ever",
         [] { return horn(false); },
         {},
         "0-4,3-4*12,3",
         {0}},
        {"pressed again while held: the sound starts again and the loop goes on",
         [] {
             auto a = horn(false);
             a->setLoopStartFrame(5);
             a->setLoopEndFrame(7);
             a->setRepeatStartFrame(5);
             return std::shared_ptr<SoundAnimation>(a);
         },
         {{1, starts}, {10, [](Scene& r) { r.animation.play(&r.view); }}, {15, ends}},
         "0-6,5-6,5,5-6,5-6,5",
         {0, 10}},
        {"after another animation it starts from frame 0",
         [] { return horn(false); },
         {{1, starts},
          {6,
           [](Scene& r) {
               SoundAnimation other;
               r.animation.checkIfBetweenOtherAnimation(&other);
               r.animation.play(&r.view);
           }},
          {8, ends}},
         "0-4,3,0-1",
         {0, 6}},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

TEST_F(AnimationVariantsTest, HornDoesNotRestartItsSoundWhenTheHeldFrameWrapsToZero)
{
    // Loop end on the last frame: holding it wraps the clock's frame counter to 0, which is the
    // horn's sound frame.
    auto a = horn(false);
    a->setLoopStartFrame(7);
    a->setLoopEndFrame(9);
    ScriptedPlayer player(seam);
    player.playing = true;
    a->setDelegate(&player);
    platform::ImageView view;
    a->play(&view);
    advance(1.0);
    player.finishing = true;
    advance(1.0);
    EXPECT_EQ(player.soundTakes, std::vector<int>{0});
    player.playing = false;
    advance(0.3);
    EXPECT_EQ(player.finished, 1);
}
