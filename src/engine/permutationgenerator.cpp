/*
 * The animation picker's cursor walks the vector and wraps around. repermutate shuffles the vector
 * in place by random pair swaps, and nextObject reshuffles just before wrapping when
 * permutateOnRestart is set.
 */
#include "engine/permutationgenerator.h"

#include "engine/soundanimation.h"
#include "platform/foundation/random.h"

#include <algorithm>
#include <utility>

PermutationGenerator::PermutationGenerator(std::vector<Element> elements, bool repermutate, bool randomStart)
    : m_array(std::move(elements))
{
    if (repermutate) {
        this->repermutate();
    }
    if (randomStart && !m_array.empty()) {
        // Any index from 0 to size - 1: with 5 elements, a draw of 13 starts at 3.
        m_lastIndex = int(platform::Random::shared().next32() % std::uint32_t(m_array.size()));
    }
}

PermutationGenerator::PermutationGenerator(std::vector<Element> elements)
    : PermutationGenerator(std::move(elements), true, false)
{
}

PermutationGenerator::Element PermutationGenerator::nextObject()
{
    if (m_array.empty()) {
        return nullptr;
    }
    const int count = int(m_array.size());
    Element element = m_array[std::size_t(m_lastIndex)];
    // The element is copied first, and the shuffle runs before the cursor wraps to 0, so the new
    // order's first element comes next.
    if (m_permutateOnRestart && m_lastIndex == count - 1) {
        repermutate();
    }
    m_lastIndex = (m_lastIndex + 1) % count;
    return element;
}

PermutationGenerator::Element PermutationGenerator::currentObject() const
{
    if (m_array.empty()) {
        return nullptr;
    }
    return m_array[std::size_t(m_lastIndex)];
}

void PermutationGenerator::repermutate()
{
    const std::size_t n = m_array.size();
    // Fewer than two elements leave nothing to reorder.
    if (n < 2) {
        return;
    }
    const Element last = m_array.back();
    auto& random = platform::Random::shared();
    // 2n random pair swaps; drawing the same index twice swaps nothing.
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

bool PermutationGenerator::containsObject(const SoundAnimation* element) const
{
    // Matches by pointer identity.
    return std::any_of(m_array.begin(), m_array.end(),
                       [element](const Element& e) { return e.get() == element; });
}

void PermutationGenerator::checkIfBetweenOtherAnimation(SoundAnimation* other)
{
    for (const Element& element : m_array) {
        // Null elements, such as the one init holds, are skipped.
        if (element) {
            element->checkIfBetweenOtherAnimation(other);
        }
    }
}
