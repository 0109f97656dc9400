/*
 * Drink animation that queues the pouring sound as it takes frame kPourFrame, besides any sound of
 * its own.
 */
#include "engine/drinkanimation.h"

std::shared_ptr<DrinkAnimation> DrinkAnimation::animationWithFolder(const QString& folder,
                                                                    const QString& sound)
{
    // A null name gives an empty SoundNames.
    return std::make_shared<DrinkAnimation>(folder,
                                            sound.isNull() ? SoundNames() : SoundNames(QStringList{sound}));
}

QString DrinkAnimation::nextFramePath()
{
    if (m_currentFrame == kPourFrame) {
        audioQueuePlayFile(getSoundPath(QStringLiteral("pour_milk")));
    }
    return SoundAnimation::nextFramePath();
}
