/*
 * Checks on the virtual clock that punches up to 1.4 s apart keep counting past four while a
 * slower one counts modulo four: after 5, a 1.5 s wait gives 6 mod 4 = 2.
 */
#include "engine/tharnpunchanimation.h"
#include "support/virtualtime.h"

#include <gtest/gtest.h>

class TharnPunchAnimationTest : public VirtualTimeTest
{
};

TEST_F(TharnPunchAnimationTest, QuickPunchesCountUpAndASlowOneWrapsAtFour)
{
    auto punch = TharnPunchAnimation::animationWithFolder("punch", SoundNames());
    // A new animation counts its last punch as now.
    EXPECT_DOUBLE_EQ(punch->lastPunchTime(), now());
    struct Step
    {
        double wait;
        int count;
    };
    // Quick punches keep counting past 4; slow ones count modulo 4.
    const Step steps[] = {{0.5, 1}, {1.0, 2}, {1.4, 3}, {1.4, 4}, {1.4, 5},
                          {1.5, 2}, {3.0, 3}, {2.0, 0}, {0.1, 1}};
    for (const Step& s : steps) {
        advance(s.wait, s.wait);
        EXPECT_EQ(punch->nextPunchCount(), s.count) << "after " << s.wait;
        EXPECT_EQ(punch->punchCount(), s.count);
    }
}
