/*
 * Gives frames their own sound lists. setSoundsForFrame resolves a frame's names into paths and,
 * with usePermutations, builds a shuffled cycle over them. Each call to nextFramePath lets the
 * base class take its step, then plays one path of the frame the call started on.
 */
#include "engine/soundsanimation.h"

#include "platform/foundation/random.h"

#include <vector>

SoundsAnimation::SoundsAnimation(const QString& folder)
    // One entry that is no sound: the frames' own lists are what plays.
    : SoundAnimation(folder, SoundNames(QStringList{QString()}))
{
    m_soundFrameStart = -1;
}

void SoundsAnimation::setSoundsForFrame(int frame, const QStringList& soundNames, bool usePermutations)
{
    if (soundNames.isEmpty()) {
        m_soundsByFrame.erase(frame);
        return;
    }
    FrameSounds sounds;
    // Names that resolve to nothing leave an empty list, which nextFramePath passes over without
    // playing anything.
    sounds.paths = getSoundPathsFromNames(soundNames).value_or(QStringList());
    if (usePermutations) {
        sounds.generator = std::make_shared<BasicPermutationGenerator<QString>>(
            std::vector<QString>(sounds.paths.begin(), sounds.paths.end()));
    }
    m_soundsByFrame[frame] = std::move(sounds);
}

QString SoundsAnimation::nextFramePath()
{
    // Read before the base class's step, so the sound played belongs to the frame this call starts
    // from.
    const int frame = m_currentFrame;
    QString path = SoundAnimation::nextFramePath();
    const auto sounds = m_soundsByFrame.find(frame);
    // A null path, a frame with no entry, or an entry with no paths returns the path and plays
    // nothing.
    if (path.isNull() || sounds == m_soundsByFrame.end() || sounds->second.paths.isEmpty()) {
        return path;
    }
    const FrameSounds& entry = sounds->second;
    if (entry.generator) {
        audioQueuePlayFile(entry.generator->nextObject());
    } else {
        // The index is the draw modulo the list size: with 3 paths, a draw of 7 picks index 1.
        const auto index = platform::Random::shared().next32() % std::uint32_t(entry.paths.size());
        audioQueuePlayFile(entry.paths.at(int(index)));
    }
    return path;
}
