#pragma once

#include "engine/soundanimation.h"

#include <memory>

// A drink: besides its own sound, the pouring sound plays when frame 17 is taken. Main thread
// only.
class DrinkAnimation : public SoundAnimation
{
  public:
    static constexpr int kPourFrame = 17;

    using SoundAnimation::SoundAnimation;

    // One sound name; a null name gives no sound of its own.
    static std::shared_ptr<DrinkAnimation> animationWithFolder(const QString& folder, const QString& sound);

    [[nodiscard]] QString nextFramePath() override;
};
