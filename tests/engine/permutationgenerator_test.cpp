/*
 * Tests a generator that hands out its elements one by one in cycles, shuffled when built with one
 * argument and reshuffled on wrap when asked. Each test seeds the shared random source so its
 * sequence repeats. It checks that no element comes twice in a row across a reshuffle, that an
 * unshuffled generator keeps list order, how one or no elements behave, current-element and
 * membership lookups, and the one-value generator from init().
 */
#include "engine/permutationgenerator.h"
#include "engine/repeatedanimation.h"
#include "engine/soundanimation.h"
#include "platform/foundation/random.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Each element is a distinct SoundAnimation, so tests compare elements by pointer.
std::vector<PermutationGenerator::Element> animations(int n)
{
    std::vector<PermutationGenerator::Element> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(std::make_shared<SoundAnimation>());
    }
    return out;
}

} // namespace

TEST(PermutationGeneratorTest, NoElementComesTwiceInARowAcrossReshufflesOverManySeeds)
{
    for (int n : {2, 3, 4}) {
        for (std::uint64_t seed = 1; seed <= 200; ++seed) {
            // Reseeding before each generator makes the failing seed in a message reproduce the
            // same sequence.
            platform::Random::shared().seed(seed);
            const auto elements = animations(n);
            PermutationGenerator generator(elements, true, true);
            generator.setPermutateOnRestart(true);
            // The first cycle may start anywhere; from the first wrap on, cycles are whole.
            while (generator.lastIndex() != 0) {
                (void)generator.nextObject();
            }
            // Null at first, so it never equals the first element; it then carries over between
            // cycles, so the check below spans every reshuffle boundary.
            PermutationGenerator::Element previous;
            for (int cycle = 0; cycle < 50; ++cycle) {
                std::set<SoundAnimation*> seen;
                for (int i = 0; i < n; ++i) {
                    const auto e = generator.nextObject();
                    ASSERT_NE(e, previous) << "n " << n << " seed " << seed << " cycle " << cycle;
                    seen.insert(e.get());
                    previous = e;
                }
                // Counted by pointer, a size of n means no element was missing or repeated within
                // the cycle.
                ASSERT_EQ(int(seen.size()), n) << "a cycle returns every element once";
            }
        }
    }
}

TEST(PermutationGeneratorTest, ReshufflesOnlyWhenAskedAndReallyShuffles)
{
    platform::Random::shared().seed(7);
    const auto elements = animations(5);
    PermutationGenerator fixed(elements, false, false);
    for (int round = 0; round < 3; ++round) {
        for (const auto& e : elements) {
            EXPECT_EQ(fixed.nextObject(), e);
        }
    }
    // Shuffled at creation: over many seeds every element but the old last one comes first about
    // equally often; the old last one never does.
    std::map<SoundAnimation*, int> first;
    for (std::uint64_t seed = 1; seed <= 500; ++seed) {
        platform::Random::shared().seed(seed);
        PermutationGenerator shuffled(elements);
        // Before any nextObject, currentObject is the element the generator would hand out first.
        first[shuffled.currentObject().get()] += 1;
    }
    EXPECT_EQ(first.count(elements.back().get()), 0u);
    EXPECT_EQ(first.size(), elements.size() - 1);
    for (const auto& [element, count] : first) {
        // 500 seeds over four possible first elements expect about 125 each; more than 80 each
        // rules out a shuffle that strongly favours one.
        EXPECT_GT(count, 80);
    }
}

TEST(PermutationGeneratorTest, OneOrNoElements)
{
    const auto one = animations(1);
    PermutationGenerator single(one, true, true);
    single.setPermutateOnRestart(true);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(single.nextObject(), one[0]);
    }
    // An empty list gives null from both accessors, and nullptr is not reported as a member.
    PermutationGenerator empty({}, true, true);
    empty.setPermutateOnRestart(true);
    EXPECT_EQ(empty.nextObject(), nullptr);
    EXPECT_EQ(empty.currentObject(), nullptr);
    EXPECT_FALSE(empty.containsObject(nullptr));
}

TEST(PermutationGeneratorTest, CurrentObjectContainsAndTheOtherAnimationNotice)
{
    auto box = RepeatedAnimation::animationWithFolder("box", SoundNames());
    auto gun = std::make_shared<SoundAnimation>();
    PermutationGenerator generator({box, gun}, false, false);
    EXPECT_EQ(generator.currentObject(), box);
    // nextObject returns the current element and then advances, so currentObject now shows the
    // next one.
    EXPECT_EQ(generator.nextObject(), box);
    EXPECT_EQ(generator.currentObject(), gun);
    EXPECT_TRUE(generator.containsObject(gun.get()));
    SoundAnimation stranger;
    EXPECT_FALSE(generator.containsObject(&stranger));
    box->setCurrentFrame(7);
    generator.checkIfBetweenOtherAnimation(box.get());
    EXPECT_EQ(box->currentFrame(), 7);
    // Given an animation the generator does not hold, the check resets box to frame 0; given box
    // itself it left frame 7 alone.
    generator.checkIfBetweenOtherAnimation(&stranger);
    EXPECT_EQ(box->currentFrame(), 0);
}

TEST(PermutationGeneratorInit, HoldsOneEmptyValueAndReturnsItEveryTime)
{
    // init() gives a generator over one default value: 0 for int, null for the animation pointer.
    auto numbers = BasicPermutationGenerator<int>::init();
    ASSERT_EQ(numbers.array().size(), 1u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(numbers.nextObject(), 0);
    }
    auto animations = PermutationGenerator::init();
    ASSERT_EQ(animations.array().size(), 1u);
    EXPECT_EQ(animations.nextObject(), nullptr);
}
