#pragma once

#include "engine/permutationgenerator.h"
#include "engine/soundanimation.h"

#include <QStringList>

#include <map>
#include <memory>

// An animation whose sounds belong to frames: each frame number may have a list of sounds, of
// which one plays when that frame is taken, picked at random or in a shuffled cycle. Main
// thread only.
class SoundsAnimation : public SoundAnimation
{
  public:
    explicit SoundsAnimation(const QString& folder);

    // Resolves the names as the animation's own sounds are (bundle, else Documents). With
    // usePermutations the frame's sounds come in a shuffled cycle without immediate repeats,
    // otherwise at random. An empty list takes the frame's sounds away.
    void setSoundsForFrame(int frame, const QStringList& soundNames, bool usePermutations);

    [[nodiscard]] QString nextFramePath() override;

    [[nodiscard]] bool hasSoundsForFrame(int frame) const { return m_soundsByFrame.contains(frame); }

  private:
    struct FrameSounds
    {
        QStringList paths;
        std::shared_ptr<BasicPermutationGenerator<QString>> generator;
    };
    std::map<int, FrameSounds> m_soundsByFrame;
};
