/*
 * Tests a punch animation whose frames and sounds depend on how many punches came in quick
 * succession. Sounds is a delegate that logs each sound as its file name and how many frames the
 * TakenFrames seam had recorded when it played, and counts finished punches. Virtual time and the
 * fixture's clock decide whether the next punch follows quickly, under 1.5 s after the last began,
 * or slowly.
 */
#include "engine/punchanimation.h"
#include "engine/recordingseam.h"
#include "platform/ui/imageview.h"
#include "support/takenframes.h"
#include "support/virtualtime.h"

#include <gtest/gtest.h>

namespace {

class Sounds : public SoundAnimationDelegate
{
  public:
    explicit Sounds(const TakenFrames& seam) : m_seam(seam) {}
    void animationPlaySound(const QString& path) override
    {
        // Drops the folder and the extension from the path; the frame count shows where in the
        // punch the sound played.
        heard << QStringLiteral("%1@%2")
                     .arg(path.section('/', -1).section('.', 0, 0))
                     .arg(m_seam.frames.size());
    }
    void animationDidFinish(SoundAnimation*) override { ++finished; }
    QStringList heard;
    int finished = 0;

  private:
    const TakenFrames& m_seam;
};

class PunchAnimationTest : public VirtualTimeTest
{
  protected:
    void SetUp() override
    {
        VirtualTimeTest::SetUp();
        makeFrames("punch", 24);
        makeSound("punch");
        makeSound("fall");
        makeSound("p_stars2s");
    }
    TakenFrames seam;
    platform::ScopedShared<RecordingSeam> seamScope{seam};
    platform::ImageView view;
};

// Lists whole numbers from from to to inclusive, counting down when to is smaller: range(6, 0)
// gives 6, 5, ..., 0.
std::vector<int> range(int from, int to)
{
    std::vector<int> out;
    for (int f = from; from <= to ? f <= to : f >= to; f += from <= to ? 1 : -1) {
        out.push_back(f);
    }
    return out;
}

} // namespace

TEST_F(PunchAnimationTest, TwoSwingsOutAndBackThenFullPunchesWithTheFall)
{
    auto punch = PunchAnimation::animationWithFolder("punch", SoundNames(QStringList{"punch"}));
    Sounds sounds(seam);
    punch->setDelegate(&sounds);
    // A swing goes out over frames 1 to 7 and back over 6 to 0: fourteen frames.
    std::vector<int> swing = range(1, 7);
    const std::vector<int> back = range(6, 0);
    swing.insert(swing.end(), back.begin(), back.end());
    for (int n = 1; n <= 4; ++n) {
        seam.frames.clear();
        sounds.heard.clear();
        punch->play(&view);
        advance(3.0);
        EXPECT_EQ(punch->punchCount(), n);
        EXPECT_EQ(sounds.finished, n);
        if (n < 3) {
            // Quick enough: the next punch counts up although this one took 1.5 s.
            EXPECT_EQ(seam.frames, swing) << n;
            EXPECT_EQ(sounds.heard, QStringList{"punch@0"}) << "silent on the way back";
            EXPECT_FALSE(punch->didFall());
        } else {
            // From the third quick punch on, the full punch plays frames 1 to 23, the fall sound
            // after 14 frames and the stars after 19.
            EXPECT_EQ(seam.frames, range(1, 23));
            EXPECT_EQ(sounds.heard, (QStringList{"punch@0", "fall@14", "p_stars2s@19"}));
            EXPECT_TRUE(punch->didFall());
        }
        // The next punch follows less than 1.5 s after this one started.
        clock->set(punch->lastPunchTime() + 1.4);
    }
}

TEST_F(PunchAnimationTest, SlowPunchesWrapAtFourAndTheCountStaysInRange)
{
    auto punch = PunchAnimation::animationWithFolder("punch", SoundNames());
    // Two seconds between punches is slow, yet the count still goes 1, 2, 3 and wraps to 0 on the
    // fourth; pausing ends each punch before the next one.
    for (int expected : {1, 2, 3, 0, 1}) {
        advance(2.0, 0.1);
        punch->play(&view);
        EXPECT_EQ(punch->punchCount(), expected);
        punch->setAnimationPaused(true);
    }
    struct Step
    {
        int change;
        int count;
    };
    // Each row is a change and the count that must follow it; the rows cover going past 100,
    // negative changes, a change of 0, and -5 from 1 stopping at 0.
    const Step steps[] = {{50, 51}, {80, 100}, {-3, 1}, {0, 1}, {-5, 0}, {2, 2}};
    for (const Step& s : steps) {
        punch->addToPunchCount(s.change);
        EXPECT_EQ(punch->punchCount(), s.count) << s.change;
    }
    // The last play began at the current virtual time and no time has passed since.
    EXPECT_DOUBLE_EQ(punch->lastPunchTime(), now());
}
