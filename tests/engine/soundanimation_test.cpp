/*
 * These are tests for SoundAnimation running on virtual time. A folder of numbered frame images
 * plays into an ImageView at one frame each tenth of a second, and every frame taken is also
 * handed to the shared RecordingSeam with a timing correction. CollectingSeam is installed as that
 * seam for each test and keeps the calls in order. Listener collects the sounds and finishes the
 * animation reports, and can call play again from inside a finish. Each test moves the clock, then
 * checks the view's image, the recorded frames and the delegate. Frame-list edits are checked on
 * one-letter paths without playing.
 */
#include "engine/memimagecache.h"
#include "engine/recordingseam.h"
#include "engine/soundanimation.h"
#include "platform/audio/audiodevices.h"
#include "platform/audio/fake/fakeaudiooutput.h"
#include "platform/audio/systemsound.h"
#include "platform/ui/device.h"
#include "platform/ui/imageview.h"
#include "support/virtualtime.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// One seam call as recorded; the two-argument overload records layer 0.
struct RecordedFrame
{
    QString path;
    int layer;
    double correction;
};

class CollectingSeam : public RecordingSeam
{
  public:
    void addImage(const QString& path, double correction) override
    {
        frames.push_back({path, 0, correction});
    }
    // The position and the other double are dropped; only the path, layer and correction are
    // checked.
    void addImage(const QString& path, int layer, QPointF, double, double correction) override
    {
        frames.push_back({path, layer, correction});
    }
    // Kept in call order, so tests index it to match frame numbers and corrections.
    std::vector<RecordedFrame> frames;
};

class Listener : public SoundAnimationDelegate
{
  public:
    void animationPlaySound(const QString& path) override { sounds << path; }
    void animationDidFinish(SoundAnimation* a) override
    {
        ++finished;
        finishedAt = platform::Clock::shared().now();
        // Because of &&, replays only counts down when replaying is on; with replays at 1 the
        // first finish plays again (1 > 0) and the second does not (0 > 0 is false). view must be
        // set first or play gets nullptr.
        if (replayOnFinish && replays-- > 0) {
            a->play(view);
        }
    }
    QStringList sounds;
    int finished = 0;
    double finishedAt = 0;
    bool replayOnFinish = false;
    int replays = 0;
    platform::ImageView* view = nullptr;
};

class SoundAnimationTest : public VirtualTimeTest
{
  protected:
    void SetUp() override
    {
        // The base virtual-time setup runs before the frame folders (5, 1 and 12 frames) and the
        // sound named ding are made.
        VirtualTimeTest::SetUp();
        makeFrames("five", 5);
        makeFrames("one", 1);
        makeFrames("twelve", 12);
        makeSound("ding");
    }
    // Indices of the frames the view showed, in order.
    std::vector<int> shownFrames;
    void watch(platform::ImageView& v)
    {
        // The view repaints lazily; sample it every millisecond of virtual time instead.
        (void)v;
    }
    CollectingSeam seam;
    // Declared after seam, so seam is built before this scope and destroyed after it.
    platform::ScopedShared<RecordingSeam> seamScope{seam};
    platform::ImageView view;
    Listener listener;
};

// Takes the text after the last underscore and before its first dot, so "x_3.jpg" gives "3" and
// then 3; text that is not a number gives 0.
int frameNumber(const QString& path)
{
    return path.section('_', -1).section('.', 0, 0).toInt();
}

} // namespace

// Frame 0 shows at play and one more each 0.1 s. The tick at 0.5 s takes no frame and finishes
// instead, exactly once. All five recordings have correction 0 because every tick lands on time.
TEST_F(SoundAnimationTest, OnePassShowsEveryFrameAtTenPerSecondThenFinishesOnce)
{
    auto a = SoundAnimation::animationWithFolder("five", SoundNames());
    a->setDelegate(&listener);
    const double start = now();
    a->play(&view);
    // The first frame shows at once.
    EXPECT_EQ(frameIndexOf(view.image()), 0);
    for (int i = 1; i < 5; ++i) {
        advance(0.1);
        EXPECT_EQ(frameIndexOf(view.image()), i) << "at tick " << i;
    }
    EXPECT_EQ(listener.finished, 0);
    advance(0.1);
    EXPECT_EQ(listener.finished, 1);
    EXPECT_NEAR(listener.finishedAt - start, 0.5, 1e-6);
    EXPECT_TRUE(a->animationPaused());
    EXPECT_FALSE(a->isTimerRunning());
    advance(1.0);
    EXPECT_EQ(listener.finished, 1);
    ASSERT_EQ(seam.frames.size(), 5u);
    for (const auto& f : seam.frames) {
        EXPECT_NEAR(f.correction, 0.0, 1e-6);
    }
}

TEST_F(SoundAnimationTest, LateTickRecordsSkippedFramesWithoutShowingThem)
{
    auto a = SoundAnimation::animationWithFolder("twelve", SoundNames());
    a->play(&view);
    const int changesAfterFirst = view.imageChanges();
    // The run loop was busy: the next tick comes 0.42 s after play.
    clock->advance(0.42);
    scheduler->runDue();
    EXPECT_EQ(view.imageChanges(), changesAfterFirst + 1);
    EXPECT_EQ(frameIndexOf(view.image()), 4);
    ASSERT_EQ(seam.frames.size(), 5u);
    // The correction is the frame's due time minus the tick's time. Frame 1 is due at 0.1 s, so
    // 0.1 - 0.42 = -0.32; frame 4 gives 0.4 - 0.42 = -0.02. Only frame 4 reaches the view.
    const double expected[] = {0.0, -0.32, -0.22, -0.12, -0.02};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(frameNumber(seam.frames[i].path), i);
        if (i > 0) {
            EXPECT_NEAR(seam.frames[i].correction, expected[i], 1e-6) << "frame " << i;
        }
    }
}

TEST_F(SoundAnimationTest, LoopingAnimationTakesSixHundredFramesInSixtySeconds)
{
    auto a = SoundAnimation::animationWithFolder("twelve", SoundNames());
    a->setRepeatCount(0);
    a->play(&view);
    // With repeat count 0 the animation loops: frames at 0, 0.1, … 59.9 s make 600, and none
    // finishes.
    advance(59.95, 0.05);
    EXPECT_EQ(a->animationFrameCount(), 600);
    EXPECT_EQ(seam.frames.size(), 600u);
    EXPECT_FALSE(a->animationFinished());
}

TEST_F(SoundAnimationTest, EachPassPlaysItsSoundAtTheSoundFrame)
{
    auto a = SoundAnimation::animationWithFolder("five", QStringLiteral("ding"));
    a->setDelegate(&listener);
    a->setRepeatCount(3);
    a->play(&view);
    // Three passes of five frames take 1.5 s, with one sound per pass. The finish comes on the
    // tick after the fifteenth frame.
    advance(2.0);
    EXPECT_EQ(listener.sounds.size(), 3);
    EXPECT_TRUE(listener.sounds.value(0).endsWith("SoundsVellumcast/ding.wav"));
    EXPECT_EQ(listener.finished, 1);
    EXPECT_EQ(a->animationFrameCount(), 15); // the finishing tick takes no frame
}

TEST_F(SoundAnimationTest, MissingSoundFallsBackToDocumentsAndNullEntryIsSkipped)
{
    // A sound list holding one null name still counts as having sounds, but play hands the
    // delegate nothing for it.
    auto a = std::make_shared<SoundAnimation>("five", SoundNames(QStringList{QString()}));
    a->setDelegate(&listener);
    EXPECT_TRUE(a->hasSounds());
    a->play(&view);
    EXPECT_TRUE(listener.sounds.isEmpty());

    auto b = SoundAnimation::animationWithFolder("five", QStringLiteral("nowhere"));
    // A sound name not found is looked for in Documents under the home folder.
    EXPECT_EQ(b->soundIDs()->value(0), homeDir() + "/Documents/nowhere.wav");
}

TEST_F(SoundAnimationTest, PauseStopsTheClockSilently)
{
    auto a = SoundAnimation::animationWithFolder("twelve", SoundNames());
    a->setDelegate(&listener);
    a->play(&view);
    // Frames at 0, 0.1 and 0.2 s are taken. After the pause the timer stops within a tick, nothing
    // more is recorded and no finish is reported.
    advance(0.25);
    a->setAnimationPaused(true);
    advance(0.1);
    EXPECT_FALSE(a->isTimerRunning());
    advance(3.0);
    EXPECT_EQ(listener.finished, 0);
    EXPECT_EQ(seam.frames.size(), 3u);
}

TEST_F(SoundAnimationTest, PlayAfterPauseDrawsOnTheNewViewEvenBeforeTheOldClockStopped)
{
    auto a = SoundAnimation::animationWithFolder("five", SoundNames());
    a->play(&view);
    advance(0.1);
    a->setAnimationPaused(true);
    platform::ImageView second;
    // Playing again on a new view restarts at frame 0 there (frame 2 after 0.2 s). The old view
    // keeps frame 1, even though the paused clock had not yet stopped.
    a->play(&second);
    advance(0.2);
    EXPECT_EQ(frameIndexOf(second.image()), 2);
    EXPECT_EQ(frameIndexOf(view.image()), 1);
}

TEST_F(SoundAnimationTest, DelegateMayReplayFromInsideTheFinish)
{
    auto a = SoundAnimation::animationWithFolder("five", SoundNames());
    listener.replayOnFinish = true;
    listener.replays = 1;
    listener.view = &view;
    a->setDelegate(&listener);
    a->play(&view);
    // The first finish at 0.5 s replays at once, showing frame 0 with the timer running. The
    // second finish at 1.0 s does not replay and leaves no scheduled work for the animation.
    advance(0.5);
    EXPECT_EQ(listener.finished, 1);
    EXPECT_EQ(frameIndexOf(view.image()), 0);
    EXPECT_TRUE(a->isTimerRunning());
    advance(0.5);
    EXPECT_EQ(listener.finished, 2);
    EXPECT_EQ(scheduler->pendingCount(a.get()), 0);
}

TEST_F(SoundAnimationTest, OneFrameAnimationShowsOnceButKeepsRecording)
{
    auto a = SoundAnimation::animationWithFolder("one", SoundNames());
    a->setRepeatCount(0);
    a->play(&view);
    const int changes = view.imageChanges();
    // A single frame is put on the view only once, but each tick at 0, 0.1, … 0.5 s is still
    // recorded, making six.
    advance(0.5);
    EXPECT_EQ(view.imageChanges(), changes);
    EXPECT_EQ(seam.frames.size(), 6u);
}

TEST_F(SoundAnimationTest, SoundSyncMovesTheClockOrigin)
{
    auto a = SoundAnimation::animationWithFolder("twelve", QStringLiteral("ding"));
    a->setDelegate(&listener);
    a->setWaitForSoundSync(true);
    const double start = now();
    a->play(&view);
    EXPECT_TRUE(a->waitingForSoundSync());
    advance(0.3);
    EXPECT_EQ(a->animationFrameCount(), 1);
    // While waiting for sync only the first frame is taken. Syncing at start + 0.3 moves the clock
    // origin there, so frame 1 falls due 0.1 s later.
    a->doSoundSyncWithTimeInterval(start + 0.3);
    advance(0.1);
    EXPECT_EQ(a->animationFrameCount(), 2);
}

TEST_F(SoundAnimationTest, ListenFolderHasNoFramesAndIsNeverRecorded)
{
    // A folder named listen yields no frames even with files in it. Frames appended later are not
    // recorded either.
    makeFrames("listen", 3);
    auto a = SoundAnimation::animationWithFolder("listen", SoundNames());
    EXPECT_TRUE(a->images().isEmpty());
    a->extendAnimationAtEndWithFrame(a->getImagesFromFolder("five").value(0), 3);
    a->play(&view);
    advance(0.5);
    EXPECT_TRUE(seam.frames.empty());
}

TEST_F(SoundAnimationTest, DoNotRecordAndOtherLayers)
{
    auto a = SoundAnimation::animationWithFolder("five", SoundNames());
    a->setDoNotRecord(true);
    a->play(&view);
    EXPECT_TRUE(seam.frames.empty());
    auto b = SoundAnimation::animationWithFolder("five", SoundNames());
    // The layer index set on the animation is what the seam receives.
    b->setLayerIndex(44);
    b->play(&view);
    ASSERT_EQ(seam.frames.size(), 1u);
    EXPECT_EQ(seam.frames[0].layer, 44);
}

TEST_F(SoundAnimationTest, UnreadableFrameShowsNothingButIsRecorded)
{
    auto a = SoundAnimation::animationWithFolder("five", SoundNames());
    QFile f(a->images()[1]);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Overwriting frame 1 with bytes that are not an image makes its tick show a null image. The
    // frame is still recorded, and the next tick shows frame 2.
    f.write("not a jpeg");
    f.close();
    a->play(&view);
    advance(0.1);
    EXPECT_TRUE(view.image().isNull());
    EXPECT_EQ(seam.frames.size(), 2u);
    advance(0.1);
    EXPECT_EQ(frameIndexOf(view.image()), 2);
}

TEST_F(SoundAnimationTest, RangesAreClippedToTheFolder)
{
    // The start index is inclusive and the end is clipped to the folder: 3 to 99 of five frames
    // gives frames 3 and 4. A range wholly past the end, or a missing folder, gives no frames.
    auto a = SoundAnimation::animationWithFolder("five", 3, 99, SoundNames());
    ASSERT_EQ(a->images().size(), 2);
    EXPECT_EQ(frameNumber(a->images()[0]), 3);
    EXPECT_TRUE(SoundAnimation::animationWithFolder("five", 7, 9, SoundNames())->images().isEmpty());
    EXPECT_TRUE(SoundAnimation::animationWithFolder("missing", SoundNames())->images().isEmpty());
}

TEST_F(SoundAnimationTest, EmptyFrameListPlaysWithoutCrashing)
{
    auto a = SoundAnimation::animationWithFolder("missing", SoundNames());
    a->setDelegate(&listener);
    // With no frames the animation still finishes, once, within 0.3 s.
    a->play(&view);
    advance(0.3);
    EXPECT_EQ(listener.finished, 1);
}

// Frame-list edits on a list of letters: the expected list after each operation.
TEST_F(SoundAnimationTest, FrameListEdits)
{
    // Each letter becomes one frame path, so joining the paths shows the frame order as a string.
    auto make = [](const QString& letters) {
        auto a = std::make_shared<SoundAnimation>();
        QStringList l;
        for (QChar c : letters) {
            l << QString(c);
        }
        a->setImages(l);
        return a;
    };
    auto joined = [](const SoundAnimation& a) { return a.images().join(""); };
    const auto other = make("xyz");
    struct Case
    {
        const char* name;
        QString start;
        std::function<void(SoundAnimation&)> edit;
        QString expected;
    };
    // Ranges end before their second index: inserting other's 1 to 3 at index 1 adds "yz", giving
    // "ayzbc". A range past other's end is clipped. Inserting at the size appends, while any index
    // past the size, or into an empty list anywhere but 0, does nothing. A last-frame count larger
    // than the list is clipped to the list.
    const std::vector<Case> cases = {
        {"at end", "abc", [&](SoundAnimation& a) { a.extendAnimationAtEndWithAnimation(*other); }, "abcxyz"},
        {"at beginning", "abc", [&](SoundAnimation& a) { a.extendAnimationAtBeginningWithAnimation(*other); },
         "xyzabc"},
        {"reverse", "abc", [&](SoundAnimation& a) { a.extendAnimationAtEndWithReverseAnimation(*other); },
         "abczyx"},
        {"range at frame", "abc", [&](SoundAnimation& a) { a.extendAnimationAtFrame(1, *other, 1, 3); },
         "ayzbc"},
        {"range clipped", "abc", [&](SoundAnimation& a) { a.extendAnimationAtFrame(3, *other, 1, 9); },
         "abcyz"},
        {"into empty at 0", "", [&](SoundAnimation& a) { a.extendAnimationAtFrame(0, *other, 0, 2); }, "xy"},
        {"into empty elsewhere", "", [&](SoundAnimation& a) { a.extendAnimationAtFrame(1, *other, 0, 2); },
         ""},
        {"past the end", "abc", [&](SoundAnimation& a) { a.extendAnimationAtFrame(5, *other, 0, 2); }, "abc"},
        {"range at end", "abc", [&](SoundAnimation& a) { a.extendAnimationAtEndWithAnimation(*other, 0, 1); },
         "abcx"},
        {"range at beginning", "abc",
         [&](SoundAnimation& a) { a.extendAnimationAtBeginningWithAnimation(*other, 2, 3); }, "zabc"},
        {"frame n times", "abc",
         [&](SoundAnimation& a) { a.extendAnimationAtFrameWithAnimationFrame(1, *other, 2, 2); }, "azzbc"},
        {"frame before last", "abc",
         [&](SoundAnimation& a) { a.extendAnimationAtEndWithAnimationFrame(*other, 0, 2); }, "abxxc"},
        {"repeat own frame", "abc", [&](SoundAnimation& a) { a.extendFrameAtIndex(1, 2); }, "abbbc"},
        {"append path", "abc", [&](SoundAnimation& a) { a.extendAnimationAtEndWithFrame("q", 3); }, "abcqqq"},
        {"prepend path", "abc", [&](SoundAnimation& a) { a.extendAnimationAtBeginningWithFrame("q", 2); },
         "qqabc"},
        {"last frames", "abcd", [&](SoundAnimation& a) { a.extendAnimationAtEndWithLastFrames(2, 2); },
         "abcdcdcd"},
        {"last frames clipped", "ab", [&](SoundAnimation& a) { a.extendAnimationAtEndWithLastFrames(5, 1); },
         "abab"},
        {"delete from", "abcd", [&](SoundAnimation& a) { a.deleteAnimationFramesFrom(1); }, "a"},
        {"delete past end", "ab", [&](SoundAnimation& a) { a.deleteAnimationFramesFrom(9); }, "ab"},
    };
    for (const auto& c : cases) {
        auto a = make(c.start);
        c.edit(*a);
        EXPECT_EQ(joined(*a), c.expected) << c.name;
    }
    auto d = make("abcd");
    // Deleting also returns the removed frames in order.
    EXPECT_EQ(d->deleteAnimationFramesFrom(2), (QStringList{"c", "d"}));
}

TEST_F(SoundAnimationTest, FramesAreSortedByName)
{
    auto a = SoundAnimation::animationWithFolder("twelve", SoundNames());
    ASSERT_EQ(a->images().size(), 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(frameNumber(a->images()[i]), i);
    }
}

TEST_F(SoundAnimationTest, AnimationsFolderFollowsTheDevice)
{
    // The folder name depends on the device kind that platform::Device reports.
    EXPECT_EQ(SoundAnimation::getAnimationsFolder(), "AnimationsVellumcastIpad/");
    platform::Device::setKind(platform::DeviceKind::Phone);
    EXPECT_EQ(SoundAnimation::getAnimationsFolder(), "AnimationsVellumcastLow/");
    platform::Device::setKind(platform::DeviceKind::PhoneRetina);
    EXPECT_EQ(SoundAnimation::getAnimationsFolder(), "AnimationsVellumcast/");
}

TEST_F(SoundAnimationTest, CachedAnimationsOnOneFolderLoadEachFileOnce)
{
    SoundAnimation::enableImageCache(true);
    auto a = SoundAnimation::animationWithFolder("five", SoundNames());
    auto b = SoundAnimation::animationWithFolder("five", SoundNames());
    a->setIsCachedAnimation(true);
    b->setIsCachedAnimation(true);
    a->loadAllImagesIntoCacheNow();
    ASSERT_NE(SoundAnimation::sharedImageCache(), nullptr);
    // Both animations use the same five files, and the shared cache holds each of them once.
    EXPECT_EQ(SoundAnimation::sharedImageCache()->count(), 5);
    // Frames whose files are gone still come from the cache.
    for (const QString& p : b->images()) {
        // b's files are removed, so its first frame can only come from the cache.
        QFile::remove(p);
    }
    b->play(&view);
    EXPECT_EQ(frameIndexOf(view.image()), 0);
    // Clearing static content drops the shared cache itself.
    SoundAnimation::clearStaticContent();
    EXPECT_EQ(SoundAnimation::sharedImageCache(), nullptr);
}

TEST_F(SoundAnimationTest, SystemSoundPlaysABundleSoundOnceOnAnOutputOfItsOwn)
{
    makeSound("chime", 4410);
    platform::ScopedShared<platform::AudioDevices> devices;
    // Each output tells, when it is let go, how much it played.
    class CountingOutput : public platform::FakeAudioOutput
    {
      public:
        explicit CountingOutput(std::vector<std::size_t>& played) : m_played(played) {}
        // An entry is added only when an output is destroyed, with the number of samples it heard.
        ~CountingOutput() override { m_played.push_back(heard().size()); }

      private:
        std::vector<std::size_t>& m_played;
    };
    int created = 0;
    std::vector<std::size_t> played;
    // Every output the sound code asks for comes from this factory and is counted.
    platform::AudioDevices::setOutputFactory([&] {
        ++created;
        return std::make_unique<CountingOutput>(played);
    });

    SoundAnimation::systemSoundPlayFile("nosuch");
    // An unknown name opens no output at all.
    EXPECT_EQ(created, 0);

    SoundAnimation::systemSoundPlayFile("chime");
    EXPECT_EQ(created, 1);
    EXPECT_EQ(platform::SystemSound::playingCount(), 1);
    advance(0.5);
    // After playing all 4410 samples made for chime, the output is destroyed and SystemSound no
    // longer counts it as playing.
    EXPECT_EQ(played, std::vector<std::size_t>{4410});
    // Played out, its output is closed and let go.
    EXPECT_EQ(platform::SystemSound::playingCount(), 0);
}

// Between animations the stage shows the start picture: read through the frame store like the
// frames around it, and as it was read when it was named if its file cannot be read any more.
TEST_F(SoundAnimationTest, TheStartPictureShowsAsItsFileReads)
{
    auto a = SoundAnimation::animationWithFolder("five", SoundNames());
    const QString first = a->images()[0];
    SoundAnimation::setAnimationStartImagePath(first);
    a->play(&view);
    advance(0.2);
    ASSERT_EQ(frameIndexOf(view.image()), 2);
    SoundAnimation::showAnimationStartImage(view);
    EXPECT_EQ(view.image(), QImage(first));

    // The start picture as read when its path was set, kept here before the static content is
    // cleared.
    QImage named = SoundAnimation::animationStartImage();
    SoundAnimation::clearStaticContent(); // as after a memory warning: nothing kept
    QFile file(first);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a jpeg");
    file.close();
    // Showing another frame first keeps the final check from passing on an image that was already
    // in the view.
    a->showImage(view, a->images()[3]);
    SoundAnimation::showAnimationStartImage(view);
    EXPECT_FALSE(view.image().isNull());
    EXPECT_EQ(view.image(), named);
}
