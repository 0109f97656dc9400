#pragma once

#include "platform/foundation/random.h"

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class SoundAnimation;

// A shuffled cyclic picker: nextObject walks the current order and wraps around; with
// permutateOnRestart the order is shuffled each time a cycle completes, and a reshuffle never
// puts the element just returned first, so no element comes twice in a row. Randomness comes
// from platform::Random. Main thread only. The stage picks animations with it; an animation that
// plays one of several sounds per frame picks sound paths.
template <class T> class BasicPermutationGenerator
{
  public:
    using Element = T;

    // Copies the elements; shuffles when `repermutate`; with `randomStart` the first element
    // returned is a random one.
    BasicPermutationGenerator(std::vector<Element> elements, bool repermutate, bool randomStart)
        : m_array(std::move(elements))
    {
        if (repermutate) {
            this->repermutate();
        }
        if (randomStart && !m_array.empty()) {
            m_lastIndex = int(platform::Random::shared().next32() % std::uint32_t(m_array.size()));
        }
    }
    // Shuffled, starting at the first element of the shuffled order.
    explicit BasicPermutationGenerator(std::vector<Element> elements)
        : BasicPermutationGenerator(std::move(elements), true, false)
    {
    }

    // A one-element generator holding the empty value of its kind (0 for numbers, no animation
    // for animations), which returns it every time.
    [[nodiscard]] static BasicPermutationGenerator init()
    {
        return BasicPermutationGenerator(std::vector<Element>{Element()}, false, false);
    }

    // The element at the cursor, then the cursor moves on; an empty element when there are none.
    Element nextObject()
    {
        if (m_array.empty()) {
            return Element();
        }
        const int count = int(m_array.size());
        Element element = m_array[std::size_t(m_lastIndex)];
        if (m_permutateOnRestart && m_lastIndex == count - 1) {
            repermutate();
        }
        m_lastIndex = (m_lastIndex + 1) % count;
        return element;
    }
    // The element nextObject returns next; an empty element when there are none.
    [[nodiscard]] Element currentObject() const
    {
        return m_array.empty() ? Element() : m_array[std::size_t(m_lastIndex)];
    }
    void repermutate()
    {
        const std::size_t n = m_array.size();
        if (n < 2) {
            return;
        }
        const Element last = m_array.back();
        auto& random = platform::Random::shared();
        for (std::size_t k = 0; k < 2 * n; ++k) {
            const std::size_t i = random.next32() % n;
            const std::size_t j = random.next32() % n;
            if (i != j) {
                std::swap(m_array[i], m_array[j]);
            }
        }
        // The old last element may have just been returned; it must not come again at once.
        if (m_array.front() == last) {
            std::swap(m_array.front(), m_array.back());
        }
    }

    [[nodiscard]] bool containsObject(
        const SoundAnimation* element) const requires std::same_as<T, std::shared_ptr<SoundAnimation>>
    {
        return std::any_of(m_array.begin(), m_array.end(),
                           [element](const Element& e) { return e.get() == element; });
    }
    // Tells every element which animation is about to play.
    void checkIfBetweenOtherAnimation(
        SoundAnimation* other) requires std::same_as<T, std::shared_ptr<SoundAnimation>>
    {
        for (const Element& element : m_array) {
            if (element) {
                element->checkIfBetweenOtherAnimation(other);
            }
        }
    }

    [[nodiscard]] bool permutateOnRestart() const { return m_permutateOnRestart; }
    void setPermutateOnRestart(bool value) { m_permutateOnRestart = value; }
    [[nodiscard]] const std::vector<Element>& array() const { return m_array; }
    [[nodiscard]] int lastIndex() const { return m_lastIndex; }

  private:
    std::vector<Element> m_array;
    int m_lastIndex = 0;
    bool m_permutateOnRestart = false;
};

using PermutationGenerator = BasicPermutationGenerator<std::shared_ptr<SoundAnimation>>;
