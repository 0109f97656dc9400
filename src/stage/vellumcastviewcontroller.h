#pragma once

#include "stage/echopalviewcontroller.h"

// The news desk: two anchors, Quib on the left and Dorv on the right, the turn that passes
// between them after each utterance, their idle animations, the intro and the rest picture.
class VellumcastViewController : public EchopalViewController
{
public:
    explicit VellumcastViewController(QObject* parent = nullptr);

    // Hooks.
    void loadCharacterAnimations() override;
    void loadCharacterAnimationsEnd() override;
    void initCharacterViews() override;
    void initCharacterViewsFinished() override;
    void playCharacterRandomAnimation(bool idleIntervalElapsed) override;
    AnimationPtr playCharacterAnimation(const AnimationPtr& animation) override;
    [[nodiscard]] bool canPlayCharacterAnimation(const AnimationPtr& animation) override;
    bool characterAnimationDidFinish(SoundAnimation* animation) override;
    bool characterTalkDidFinish() override;
    [[nodiscard]] bool shouldResetIdleAnimationTimer(SoundAnimation* animation) override;
    void toggleCharacterControls(bool show) override;
    void resumeCharacterAnimations() override;
    void pauseCharacterAnimations() override {}

    // The turn.
    void setAnimMode(int mode);
    void toggleTalkAnimMode() { setAnimMode(m_animMode == 2 ? 1 : 2); }
    void talkSwitchQuib() { setAnimMode(1); }
    void talkSwitchDorv() { setAnimMode(2); }
    [[nodiscard]] int animMode() const { return m_animMode; }
    void setQuibSoundMode(int mode);

    void techDifficultiesEnd();
    void removeStaticFrameFromAnim(SoundAnimation& animation);
    void setStaticImage();
    [[nodiscard]] bool isRegionActiveOnLoc(QPointF) const { return true; }

    // The animations, by role.
    [[nodiscard]] const AnimationPtr& animIntro() const { return m_animIntro; }
    [[nodiscard]] const AnimationPtr& animBlankAnimation() const { return m_animBlankAnimation; }
    [[nodiscard]] const AnimationPtr& animTalkQuib() const { return m_animTalkQuib; }
    [[nodiscard]] const AnimationPtr& animTalkDorv() const { return m_animTalkDorv; }
    [[nodiscard]] const AnimationPtr& animListenQuib() const { return m_animListenQuib; }
    [[nodiscard]] const AnimationPtr& animListenDorv() const { return m_animListenDorv; }

private:
    AnimationPtr makeAnimation(const QString& folder, const SoundNames& sounds, int soundFrameStart = 0);
    void buildIdleAnimations();
    void buildTalkAndListen();

    int m_animMode = 1;
    AnimationPtr m_animBlinkQuib;
    AnimationPtr m_animBlinkDorv;
    AnimationPtr m_animListenQuib;
    AnimationPtr m_animListenDorv;
    AnimationPtr m_animTalkQuib;
    AnimationPtr m_animTalkDorv;
    AnimationPtr m_animBlankAnimation;
    AnimationPtr m_animIntro;
    std::vector<AnimationPtr> m_reactionsAfterQuib;
    std::vector<AnimationPtr> m_reactionsAfterDorv;
};
