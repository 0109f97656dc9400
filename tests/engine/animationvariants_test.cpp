/*
 * Runs scripted plays of the sound animation variants under virtual time and compares what each
 * one did with what its case expects. TakenFrames, the fixture's RecordingSeam, turns each image
 * an animation adds into its frame number. ScriptedPlayer, set as the animation's delegate, notes
 * each sound request with the count of frames taken at that moment, and answers the horn's audio
 * questions from two flags. check() builds a case's animation and plays it, advancing time 0.1 s
 * per tick and firing the case's actions when the frame count reaches their keys. It then compares
 * the frames, sound takes and finish count against the case.
 */
#include "engine/cymbalanimation.h"
#include "engine/drinkanimation.h"
#include "engine/fartanimation.h"
#include "engine/gizmarhornanimation.h"
#include "engine/infiniteanimation.h"
#include "engine/infiniterepeatedanimation.h"
#include "engine/randomrepeatedanimation.h"
#include "engine/recordingseam.h"
#include "engine/repeatedanimation.h"
#include "engine/scratchanimation.h"
#include "engine/soundsanimation.h"
#include "engine/swiperotateanimation.h"
#include "platform/foundation/random.h"
#include "platform/ui/imageview.h"
#include "support/virtualtime.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

// The frame rules of the animation variants, each case a scripted run: what the animation is,
// what the user (or the player) does after a number of frames have been taken, and the frames
// taken, the takes on which a sound was asked for and whether the animation finished.

namespace {

// Keeps the frame number of every image added, in order; both addImage overloads use only the
// path.
class TakenFrames : public RecordingSeam
{
  public:
    void addImage(const QString& path, double) override { frames.push_back(frameNumber(path)); }
    void addImage(const QString& path, int, QPointF, double, double) override
    {
        frames.push_back(frameNumber(path));
    }
    // Takes the text after the last '_' and then up to the first '.', so "x_07.png" gives
    // "07.png", then "07", then 7; a path without digits there gives 0 from toInt.
    static int frameNumber(const QString& path) { return path.section('_', -1).section('.', 0, 0).toInt(); }
    std::vector<int> frames;
};

// Answers the horn's questions as the player would; sounds are noted with the take they came on.
class ScriptedPlayer : public SoundAnimationDelegate
{
  public:
    // Holds the seam by reference, so the seam must outlive the player; reading its frame count is
    // what ties each sound to a take.
    explicit ScriptedPlayer(const TakenFrames& seam) : m_seam(seam) {}
    void animationPlaySound(const QString& path) override
    {
        // The take is the number of frames already added: 5 means the request came after five
        // frames had been taken.
        soundTakes.push_back(int(m_seam.frames.size()));
        // Keeps only the file's base name, so "sounds/ding.wav" gives "ding", the form the cases
        // list.
        sounds << path.section('/', -1).section('.', 0, 0);
    }
    void animationDidFinish(SoundAnimation*) override { ++finished; }
    // Both answers come from flags that the horn cases' actions flip: playing for whether the held
    // sound is going, finishing for its release stage.
    bool animationIsAudioPlaying() override { return playing; }
    bool animationIsAudioFinishingStage() override { return finishing; }

    std::vector<int> soundTakes;
    QStringList sounds;
    // check() stops ticking once this is nonzero, and expects exactly 1 for a finishing case and 0
    // otherwise.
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
    // Empty tokens, such as those from a trailing comma, are skipped.
    for (const QString& token : spec.split(',', Qt::SkipEmptyParts)) {
        // A "*n" suffix repeats the whole range n times: for "3-4*2", times is 2 and the range is
        // "3-4", giving 3 4 3 4.
        const int times = token.contains('*') ? token.section('*', 1).toInt() : 1;
        const QString range = token.section('*', 0, 0);
        const int from = range.section('-', 0, 0).toInt();
        // A lone number is a range of one; a range whose end is below its start adds nothing.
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

// Filled positionally in the tables: name, factory, actions, expected frames and sound takes, then
// optionally whether it finishes, the sound names and a rule on them.
struct Case
{
    const char* name;
    std::function<std::shared_ptr<SoundAnimation>()> make;
    // Actions after that many frames have been taken.
    std::map<int, Action> after;
    // Expected frames, in the spec form that frames() expands.
    QString frames;
    // Expected take of each sound request, in the form ScriptedPlayer records them.
    std::vector<int> soundTakes;
    // When false, check() watches only as many frames as the spec lists and expects no finish
    // call.
    bool finishes = true;
    // The names of the sounds asked for, in order, when the case cares which.
    QStringList sounds = {};
    // Or a rule the sounds asked for must keep, when their order is the random source's.
    std::function<bool(const QStringList&)> soundsRule = {};
};

// Gives an action the animation under test, the scripted player and the view it plays on, all
// owned by check().
struct Scene
{
    SoundAnimation& animation;
    ScriptedPlayer& player;
    platform::ImageView& view;
    // A dynamic_cast to a reference throws std::bad_cast when the animation is not a T, so an
    // action written for the wrong type fails its case.
    template <class T> T& as() { return dynamic_cast<T&>(animation); }
};

class AnimationVariantsTest : public VirtualTimeTest
{
  protected:
    // Supplies the frame folders and sounds the cases name; their frame counts match the 0-9, 0-19
    // and 0-29 runs.
    void SetUp() override
    {
        VirtualTimeTest::SetUp();
        makeFrames("ten", 10);
        makeFrames("twenty", 20);
        makeFrames("thirty", 30);
        makeSound("pour_milk");
        makeSound("ding");
        makeSound("dong");
        makeSound("dung");
    }

    void check(const Case& c)
    {
        SCOPED_TRACE(c.name);
        seam.frames.clear();
        // The player and view are declared before the animation, so the animation is destroyed
        // first, while the delegate and view it was handed still exist.
        ScriptedPlayer player(seam);
        platform::ImageView view;
        auto animation = c.make();
        animation->setDelegate(&player);
        Scene run{*animation, player, view};
        // Copied so the case stays unchanged; each action is erased from the copy once it has run.
        std::map<int, Action> pending = c.after;
        animation->play(&view);
        // A loop that never ends is watched for as many frames as the case lists.
        const int ticks = c.finishes ? 200 : int(frames(c.frames).size()) - 1;
        for (int tick = 0; tick < ticks && player.finished == 0; ++tick) {
            // Keys count frames taken: key 9 fires after frames 0-8 and before the next one, which
            // is why "repeatAgain at frame 8" uses 9.
            auto due = pending.find(int(seam.frames.size()));
            if (due != pending.end()) {
                due->second(run);
                // Erasing makes each action run once, even if no frame arrives in the next tick
                // and the count stays on its key.
                pending.erase(due);
            }
            advance(0.1);
        }
        // A finishing case gets a further second for its tail and finish call; a looping case gets
        // half a tick so the watch ends between two frames and the count is exact.
        advance(c.finishes ? 1.0 : 0.05);
        EXPECT_EQ(seam.frames, frames(c.frames));
        if (!c.sounds.isEmpty()) {
            EXPECT_EQ(player.sounds, c.sounds);
        }
        if (c.soundsRule) {
            EXPECT_TRUE(c.soundsRule(player.sounds)) << player.sounds.join(',').toStdString();
        }
        EXPECT_EQ(player.soundTakes, c.soundTakes);
        EXPECT_EQ(player.finished, c.finishes ? 1 : 0);
        // A key never reached means the run ended before the action could run, so the case would
        // not test what it names.
        EXPECT_TRUE(pending.empty()) << "actions never reached";
        animation->setAnimationPaused(true);
        advance(0.2);
    }

    TakenFrames seam;
    // The seam is declared before the scope object, so it is constructed before that object and
    // destroyed after it.
    platform::ScopedShared<RecordingSeam> seamScope{seam};
};

const SoundNames ding{QStringList{"ding"}};

// The factory builds a T on "ten" with ding, then applies configure, which the lambda holds by
// value so the factory still works after make returns.
template <class T> std::function<std::shared_ptr<SoundAnimation>()> make(std::function<void(T&)> configure)
{
    return [configure] {
        auto a = std::make_shared<T>("ten", ding);
        configure(*a);
        return a;
    };
}

// The repeat and its sound start at frame 5; -1 leaves the sound frame start at its default.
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
    // The counts are large enough that the middle segment 13-18 never ends by count within a run,
    // so only setStopLooping or setSkipLoop ends it.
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
    // A press after frames 0-2 (key 3) plays 0-9 again, and its one sound comes at take 3 + 5 = 8,
    // since the first pass never reached frame 5. After another animation, the replay's sound
    // comes at 9 + 5 = 14.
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
               // This local lives only for the lambda; it is used only to tell the animation that
               // something else came between its plays.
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
               // Passing the animation itself is the control: the replay still goes back to frame
               // 5.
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
    // In the first case the middle 3-5 plays twice; sounds come at take 3 (frame 3), take 6 (frame
    // 3 again) and take 9 (frame 6), none at frame 0. When held, the release at take 30 comes
    // after 0-18, 13-18 and 13-17, and the pass then ends with 18 and 19.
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
               // Both are set after 0-14 (key 15), so the next frames are 18, the loop's end, and
               // then 19.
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
            // 19 × 0.1 + 30 × 6 × 0.1 − 0.05 = 19.85 s: with a frame every 0.1 s from play, that
            // is 199 frames (0-18 and 30 passes of 13-18), stopping half a tick before the 200th.
            // Sound takes are not checked on this path.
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
    // Each factory sets restart frame 6 and the given sound frame.
    auto rotation = [](int soundFrameStart) {
        return [soundFrameStart] {
            auto a = SwipeRotateAnimation::animationWithFolder("ten", ding);
            a->setRepeatFrameRestart(6);
            a->setSoundFrameStart(soundFrameStart);
            return std::shared_ptr<SoundAnimation>(a);
        };
    };
    const Action swipe = [](Scene& r) { r.as<SwipeRotateAnimation>().setRepeatAgain(true); };
    // A swipe after frames 0-3 (key 4) lets the turn run to 5; reaching 6 turns it back to 0, with
    // the sound at take 6. With sound frame 6 and a swipe at key 5, the first turn never reaches
    // 6, so the only sound comes at 6 + 6 = 12.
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
               // Swiping and then playing at once: the expected run plays 0-9 once from take 3,
               // with no second turn.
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
    // The three stages of the held sound, as the player reports them to the horn.
    const Action starts = [](Scene& r) { r.player.playing = true; };
    const Action released = [](Scene& r) { r.player.finishing = true; };
    const Action ends = [](Scene& r) { r.player.playing = false; };
    // In the first case 0-4 and four passes of 3-4 make 13 frames when the release is reported.
    // Frame 5 is then taken at takes 13, 14 and 15, and the stop at 16 finishes the run. With
    // play-out the ending is 6, 8, 9, 9. A sound that never starts gives 0-4, twelve passes of 3-4
    // and a 3, 30 frames in all.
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
               // After 0-4 and 3 (key 6), the replay starts at 0 with a sound at take 6; the stop
               // at take 8 ends the run after 0-1.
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
    // One second with the sound playing, then one in its release stage; the expectation below
    // allows only the first sound, at take 0.
    advance(1.0);
    player.finishing = true;
    advance(1.0);
    EXPECT_EQ(player.soundTakes, std::vector<int>{0});
    player.playing = false;
    advance(0.3);
    // Once the sound stops, 0.3 s is enough for the single finish call.
    EXPECT_EQ(player.finished, 1);
}

namespace {

const SoundNames threeSounds{QStringList{"ding", "dong", "dung"}};

// Seeds the shared random source so that the next pick among `count` is `index`.
void seedForPick(std::uint32_t count, std::uint32_t index)
{
    // Tries seeds 1, 2, … until the first next32() after a seed, taken modulo count, equals index,
    // then seeds again so that this draw is the next one made. count must be nonzero, and the loop
    // runs until such a seed turns up.
    for (std::uint64_t seed = 1;; ++seed) {
        platform::Random::shared().seed(seed);
        if (platform::Random::shared().next32() % count == index) {
            platform::Random::shared().seed(seed);
            return;
        }
    }
}

std::shared_ptr<FartAnimation> fart(std::uint32_t pick)
{
    auto a = FartAnimation::animationWithFolder("twenty", threeSounds);
    // Seeding comes after construction, so the arranged draw is still unused once the animation is
    // built.
    seedForPick(3, pick);
    return a;
}

} // namespace

// The members of the family that the desk does not create: each case is one run of one of them.
TEST_F(AnimationVariantsTest, DrinkCymbalFartScratchSoundsAndInfiniteFrameRules)
{
    const Action playAgain = [](Scene& r) { r.animation.play(&r.view); };
    // Cymbal played again after 0-4 (key 5) jumps to 9, then runs 2-19, with a crash at take 6.
    // Scratch replayed after 0-14 runs 0-29 again, with its sound at 15 + 20 = 35.
    const std::vector<Case> cases = {
        {"drink: its own sound at the start, the pouring at frame 17",
         [] { return DrinkAnimation::animationWithFolder("twenty", "ding"); },
         {},
         "0-19",
         {0, 17},
         true,
         {"ding", "pour_milk"}},
        {"drink without a sound of its own still pours",
         [] { return DrinkAnimation::animationWithFolder("twenty", QString()); },
         {},
         "0-19",
         {17}},
        {"cymbal: the crash sound at frame 2",
         [] { return CymbalAnimation::animationWithFolder("twenty", ding); },
         {},
         "0-19",
         {2}},
        {"cymbal played again: jumps to 9, then from 10 back to 2 for another crash",
         [] { return CymbalAnimation::animationWithFolder("twenty", ding); },
         {{5, playAgain}},
         "0-4,9,2-19",
         {2, 6}},
        {"fart with the long sound: frames 4 and 5 five more times, the sound at frame 3",
         [] { return fart(2); },
         {},
         "0-5,4-5*5,6-19",
         {3},
         true,
         {"dung"}},
        {"fart with a short sound: straight through",
         [] { return fart(0); },
         {},
         "0-19",
         {3},
         true,
         {"ding"}},
        {"fart played again: the cymbal's jump, and the sound picked anew at 3",
         [] { return fart(1); },
         {{5,
           [](Scene& r) {
               // Reseeded just before the replay, so the sound picked anew is index 0, "ding",
               // after "dong" on the first pass.
               seedForPick(3, 0);
               r.animation.play(&r.view);
           }}},
         "0-4,9,2-19",
         {3, 7},
         true,
         {"dong", "ding"}},
        {"scratch: the sound at frame 20",
         [] { return ScratchAnimation::animationWithFolder("thirty", ding); },
         {},
         "0-29",
         {20}},
        {"scratch played again past frame 20 scratches again from 20",
         [] { return ScratchAnimation::animationWithFolder("thirty", ding); },
         {{25, playAgain}},
         "0-24,20-29",
         {20, 25}},
        {"scratch played again before frame 20 starts over",
         [] { return ScratchAnimation::animationWithFolder("thirty", ding); },
         {{15, playAgain}},
         "0-14,0-29",
         {35}},
        {"sounds by frame: one of each frame's list when the frame is taken, none where it was taken away",
         [] {
             auto a = std::make_shared<SoundsAnimation>("ten");
             a->setSoundsForFrame(2, {"dong"}, false);
             a->setSoundsForFrame(5, {"dung"}, true);
             a->setSoundsForFrame(7, {"ding"}, false);
             // Setting frame 7 again with an empty list leaves it silent, as the expected takes
             // show.
             a->setSoundsForFrame(7, {}, false);
             return a;
         },
         {},
         "0-9",
         {2, 5},
         true,
         {"dong", "dung"}},
        {"sounds by frame in a cycle: three passes hear three different sounds",
         [] {
             auto a = std::make_shared<SoundsAnimation>("ten");
             a->setSoundsForFrame(0, {"ding", "dong", "dung"}, true);
             a->setRepeatCount(3);
             return a;
         },
         {},
         "0-9*3",
         {0, 10, 20},
         true,
         {},
         [](const QStringList& heard) {
             // The order is the random source's, so sorting checks only that each of the three was
             // heard exactly once.
             QStringList sorted = heard;
             sorted.sort();
             return sorted == QStringList{"ding", "dong", "dung"};
         }},
        {"infinite: every pass after the first starts at its restart frame",
         [] {
             // It never finishes, so check() watches the 28 frames of 0-9 and three passes of 4-9.
             auto a = std::make_shared<InfiniteAnimation>("ten", ding);
             a->setRepeatFrameRestart(4);
             return a;
         },
         {},
         "0-9,4-9*3",
         {0},
         false},
    };
    for (const Case& c : cases) {
        check(c);
    }
}
