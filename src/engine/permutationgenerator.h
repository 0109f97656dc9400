#pragma once

#include <memory>
#include <vector>

class SoundAnimation;

// A shuffled cyclic picker over animations: nextObject walks the current order and wraps
// around; with permutateOnRestart the order is shuffled each time a cycle completes, and a
// reshuffle never puts the element just returned first, so no element comes twice in a row.
// Randomness comes from platform::Random. Main thread only.
class PermutationGenerator
{
  public:
    using Element = std::shared_ptr<SoundAnimation>;

    // Copies the elements; shuffles when `repermutate`; with `randomStart` the first element
    // returned is a random one.
    PermutationGenerator(std::vector<Element> elements, bool repermutate, bool randomStart);
    // Shuffled, starting at the first element of the shuffled order.
    explicit PermutationGenerator(std::vector<Element> elements);

    // The element at the cursor, then the cursor moves on; null when there are no elements.
    Element nextObject();
    // The element nextObject returns next; null when there are no elements.
    [[nodiscard]] Element currentObject() const;
    void repermutate();
    [[nodiscard]] bool containsObject(const SoundAnimation* element) const;
    // Tells every element which animation is about to play.
    void checkIfBetweenOtherAnimation(SoundAnimation* other);

    [[nodiscard]] bool permutateOnRestart() const { return m_permutateOnRestart; }
    void setPermutateOnRestart(bool value) { m_permutateOnRestart = value; }
    [[nodiscard]] const std::vector<Element>& array() const { return m_array; }
    [[nodiscard]] int lastIndex() const { return m_lastIndex; }

  private:
    std::vector<Element> m_array;
    int m_lastIndex = 0;
    bool m_permutateOnRestart = false;
};
