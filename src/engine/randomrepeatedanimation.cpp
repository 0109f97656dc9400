/*
 * Plays the frames once, but after repeatEndFrame jumps back to repeatStartFrame while a random
 * repeat count lasts. It starts start, repeat or end sounds at chosen frames. play draws the
 * count, and nextFramePath spends it and triggers the segment sounds. shouldPlayNextFrame ends the
 * run only when the frames have run out and no repeats are owed. playSound picks the list by frame
 * and starts at most one sound per frame take.
 */
#include "engine/randomrepeatedanimation.h"

#include "platform/foundation/random.h"

#include <algorithm>

namespace {

// A list given but empty plays nothing, like no list.
SoundNames resolved(const SoundNames& names)
{
    // A list that is absent or empty resolves to no list, so playOneOf returns at once for it.
    if (!names || names->isEmpty()) {
        return std::nullopt;
    }
    return SoundAnimation::getSoundPathsFromNames(names);
}

} // namespace

RandomRepeatedAnimation::RandomRepeatedAnimation(const QString& folder, const SoundNames& sounds)
    : SoundAnimation(folder, sounds)
{
}

RandomRepeatedAnimation::RandomRepeatedAnimation(const QString& folder, const SoundNames& startSounds,
                                                 const SoundNames& repeatSounds, const SoundNames& endSounds)
    : SoundAnimation(folder, startSounds)
{
    m_soundFrameStart = -1;
    m_repeatedSounds = resolved(repeatSounds);
    m_afterRepeatSounds = resolved(endSounds);
}

std::shared_ptr<RandomRepeatedAnimation>
RandomRepeatedAnimation::animationWithFolder(const QString& folder, const SoundNames& startSounds,
                                             const SoundNames& repeatSounds, const SoundNames& endSounds)
{
    return std::make_shared<RandomRepeatedAnimation>(folder, startSounds, repeatSounds, endSounds);
}

void RandomRepeatedAnimation::play(platform::ImageView* view)
{
    // A variable count below 1 would divide by zero; it means "no variation".
    const auto variable = std::uint32_t(std::max(m_variableRepeatCount, 1));
    // The result is min - 1 plus a value in 0..variable-1. For example, min 2 and variable 3 give
    // 1, 2 or 3 extra passes of the segment.
    m_randomRepeatCount = m_minRepeatCount + int(platform::Random::shared().next32() % variable) - 1;
    m_soundTake = -1;
    SoundAnimation::play(view);
}

QString RandomRepeatedAnimation::nextFramePath()
{
    // The jump comes on the take after repeatEndFrame, so that frame is shown before each repeat.
    if (m_currentFrame > m_repeatEndFrame && m_randomRepeatCount > 0) {
        m_randomRepeatCount -= 1;
        m_currentFrame = m_repeatStartFrame;
    }
    if (m_currentFrame == m_repeateSoundFrameStart || m_currentFrame == m_endedSoundFrameStart) {
        playSound();
    }
    return SoundAnimation::nextFramePath();
}

bool RandomRepeatedAnimation::shouldPlayNextFrame(const QString& path)
{
    if (path.isNull()) {
        return false;
    }
    // Unlike the base class, reaching the end never loops and never touches m_repeatCount. The
    // animation ends once the frames run out, unless repeats are still owed.
    return m_currentFrame < m_images.size() || m_randomRepeatCount != 0;
}

void RandomRepeatedAnimation::playSound()
{
    if (m_soundTake == m_animationFrameCount) {
        return;
    }
    m_soundTake = m_animationFrameCount;
    if (m_currentFrame == m_soundFrameStart) {
        playOneOf(m_soundIDs);
    } else if (m_currentFrame == m_repeateSoundFrameStart) {
        playOneOf(m_repeatedSounds);
    } else if (m_currentFrame == m_endedSoundFrameStart) {
        playOneOf(m_afterRepeatSounds);
    }
}

void RandomRepeatedAnimation::playOneOf(const SoundNames& paths)
{
    if (!paths || paths->isEmpty()) {
        return;
    }
    // The index is next32 modulo the list size, so a one-entry list always plays that entry.
    const auto index = platform::Random::shared().next32() % std::uint32_t(paths->size());
    audioQueuePlayFile(paths->at(int(index)));
}
