#pragma once

#include "engine/permutationgenerator.h"

#include <memory>

class SoundAnimation;
class VellumcastViewController;

// The anchors' action buttons: Quib's horn, straw and squirt, held while the button is held, and
// Dorv's boxing glove and gun, repeated or fired again while they are early enough. Owns those
// animations and the shuffled order in which each button picks them. Main thread only.
class AnchorActions
{
  public:
    using AnimationPtr = std::shared_ptr<SoundAnimation>;

    explicit AnchorActions(VellumcastViewController& desk);
    AnchorActions(const AnchorActions&) = delete;
    AnchorActions& operator=(const AnchorActions&) = delete;

    // Dorv's actions, then Quib's, in the order of the desk's animation table.
    void buildActions();

    // Quib's button: touch-down and touch-up.
    void startQuibAction();
    void startQuibActionTouchUp();
    void touchHorn();
    void touchHornUp();
    // Dorv's button.
    void startDorvAction();
    // The gun, once drawn, hits or misses at random.
    void fireGun();
    // The held actions learn what plays now, before anything else may start.
    void checkIfBetweenOtherAnimation(SoundAnimation* current);

    [[nodiscard]] const AnimationPtr& quibAirhorn() const { return m_quibAirhorn; }
    [[nodiscard]] const AnimationPtr& quibStraw() const { return m_quibStraw; }
    [[nodiscard]] const AnimationPtr& quibSquirt() const { return m_quibSquirt; }
    [[nodiscard]] const AnimationPtr& dorvBox() const { return m_dorvBox; }
    [[nodiscard]] const AnimationPtr& dorvGun() const { return m_dorvGun; }
    [[nodiscard]] const AnimationPtr& dorvGunHit() const { return m_dorvGunHit; }
    [[nodiscard]] const AnimationPtr& dorvGunMiss() const { return m_dorvGunMiss; }

  private:
    VellumcastViewController& m_desk;
    AnimationPtr m_dorvBox;
    AnimationPtr m_dorvGun;
    AnimationPtr m_dorvGunHit;
    AnimationPtr m_dorvGunMiss;
    AnimationPtr m_quibAirhorn;
    AnimationPtr m_quibStraw;
    AnimationPtr m_quibSquirt;
    std::unique_ptr<PermutationGenerator> m_quibActions;
    std::unique_ptr<PermutationGenerator> m_dorvActions;
};
