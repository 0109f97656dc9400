#pragma once

#include "ads/videoadanimatedview.h"
#include "engine/permutationgenerator.h"
#include "stage/anchoractions.h"
#include "stage/desktouches.h"
#include "stage/desktv.h"
#include "stage/echopalviewcontroller.h"
#include "stage/uservideo.h"

#include <QStringList>

// Whose turn it is on the desk: the anchor that repeats the next utterance.
enum class Anchor : int {
    Quib = 1,
    Dorv = 2,
};

// The news desk: two anchors, Quib on the left and Dorv on the right, with the turn that passes
// between them after each utterance, their idle animations, reactions, the fight with its
// technical difficulties, and the intro. The touches on the anchors, their action buttons, the
// TV and the user's own video are parts of their own; the desk wires them to the stage and keeps
// their operations reachable by name.
class VellumcastViewController : public EchopalViewController
{
    Q_OBJECT

  public:
    // The desk's own delayed call, by name.
    static constexpr const char* kCheckNewsletterOrNews = "checkNewsletterOrNews";
    // The TV's recording layer.
    static constexpr int kPromoAdLayer = DeskTv::kLayer;

    explicit VellumcastViewController(QObject* parent = nullptr);
    ~VellumcastViewController() override;

    void loadView() override;

    void initViews() override;
    void gridHasBeenLoaded() override;
    void appGridDidClose() override;
    void KestrixNewsDidClose() override;
    // The splash never cuts the intro short: the intro's end asks again.
    void KestrixNewsNewSplashScreenReady() override;
    // No show is recorded from under the announcement of a full-screen ad.
    void startAnimationRecording() override;
    // Every animation of the desk from its frame folder: paths only, no image is decoded.
    void buildStageAnimations();

    // The turn.
    void setAnimMode(Anchor mode);
    void toggleTalkAnimMode() { setAnimMode(m_animMode == Anchor::Dorv ? Anchor::Quib : Anchor::Dorv); }
    void talkSwitchQuib() { setAnimMode(Anchor::Quib); }
    void talkSwitchDorv() { setAnimMode(Anchor::Dorv); }
    [[nodiscard]] Anchor animMode() const { return m_animMode; }
    void setQuibSoundMode(VoiceMode mode);

    // The buttons.
    void startQuibAction() { m_actions->startQuibAction(); }
    void startQuibActionTouchUp() { m_actions->startQuibActionTouchUp(); }
    void touchHorn() { m_actions->touchHorn(); }
    void touchHornUp() { m_actions->touchHornUp(); }
    void startDorvAction() { m_actions->startDorvAction(); }
    void startFighting();

    void techDifficultiesStart();
    void techDifficultiesEnd();
    void checkNewsletterOrNews() { (void)showNewsletterOrNewsAlert(); }
    void removeStaticFrameFromAnim(SoundAnimation& animation);
    void setStaticImage();

    // The animations of the desk itself, by role; the touches' and the buttons' are theirs.
    [[nodiscard]] const AnimationPtr& animIntro() const { return m_animIntro; }
    [[nodiscard]] const AnimationPtr& animBlankAnimation() const { return m_animBlankAnimation; }
    [[nodiscard]] const AnimationPtr& animTalkQuib() const { return m_animTalkQuib; }
    [[nodiscard]] const AnimationPtr& animTalkDorv() const { return m_animTalkDorv; }
    [[nodiscard]] const AnimationPtr& animListenQuib() const { return m_animListenQuib; }
    [[nodiscard]] const AnimationPtr& animListenDorv() const { return m_animListenDorv; }
    [[nodiscard]] const AnimationPtr& animTechDifficulties() const { return m_animTechDifficulties; }
    [[nodiscard]] const AnimationPtr& animFullScreenAd() const { return m_animFullScreenAd; }
    [[nodiscard]] PermutationGenerator* animsAfterQuibSpeaks() const { return m_animsAfterQuibSpeaks.get(); }
    [[nodiscard]] PermutationGenerator* animsAfterDorvSpeaks() const { return m_animsAfterDorvSpeaks.get(); }

    // The desk's parts.
    [[nodiscard]] DeskTouches& touches() const { return *m_touches; }
    [[nodiscard]] AnchorActions& actions() const { return *m_actions; }
    [[nodiscard]] DeskTv& tv() const { return *m_tv; }
    [[nodiscard]] UserVideo& userVideo() const { return *m_userVideo; }

    // --- the TV
    // A new TV over the desk's TV rectangle: the user's video once there is one, else the ads.
    void initPromoAnim() { m_tv->rebuild(m_userVideo->videoAdAnimationImages()); }
    void playPromoAd();
    void pausePromoAd() { m_tv->pause(); }
    void removePromoAd() { m_tv->remove(); }
    // The TV hides while the recorded show replays, since the replay draws the recorded TV.
    void startAnimationReplay() override;
    void stopAnimationReplay() override;
    [[nodiscard]] QString getNewsVideoTypeStr() override { return m_userVideo->getNewsVideoTypeStr(); }

    // --- the user's own video
    // The user-video button: with a camera the source bubble, without one the picker at once.
    void toggleGalleryBubble() { m_userVideo->toggleGalleryBubble(); }
    void initGalleryPicker() { m_userVideo->initGalleryPicker(); }
    void hideGalleryPicker() { m_userVideo->hideGalleryPicker(); }
    void openGallery()
    {
        hideGalleryPicker();
        openMediaPickerWithCamera(false);
    }
    void openCamera()
    {
        hideGalleryPicker();
        openMediaPickerWithCamera(true);
    }
    void openMediaPickerWithCamera(bool camera) { m_userVideo->openMediaPickerWithCamera(camera); }
    // The picker closed without a choice by a tap beside it; the same as a cancel here, where
    // the picker is a dialog of its own.
    void popoverControllerDidDismissPopover() { m_userVideo->popoverControllerDidDismissPopover(); }
    // The full-screen ad waits its whole time again from now.
    void resetFullScreenAdTimer();
    void updateProgressInMainThread(int value) { m_userVideo->updateProgressInMainThread(value); }
    void updateFrameCountInMainThread(int count) { m_userVideo->updateFrameCountInMainThread(count); }
    [[nodiscard]] static bool deviceSupportsVideoGallery() { return UserVideo::deviceSupportsVideoGallery(); }

  protected:
    // The desk's answers to the stage's hooks.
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
    void processCharacterTouchWithPoint(QPointF point) override;
    void touchesInCharacterMoved(int touch, TouchS* record, QPointF point) override;
    void touchesInCharacterEndedAfterMoved(int touch, TouchS* record, QPointF point) override;
    void toggleCharacterControls(bool show) override;
    void resumeCharacterAnimations() override;
    void pauseCharacterAnimations() override;

  private:
    // The parts reach the stage through the desk, as the desk's own code did.
    friend class AnchorActions;
    friend class DeskTouches;
    friend class DeskTv;

    AnimationPtr keep(const AnimationPtr& animation);
    AnimationPtr makeAnimation(const QString& folder, const SoundNames& sounds, int soundFrameStart = 0);
    void buildIdleAnimations();
    void buildTalkAndListen();
    void buildReactions();
    void buildFightAndDifficulties();
    // Plays the announcement of a full-screen ad when one is due; true when it started.
    bool startFullScreenAdLeadIn();
    void backToTheNews();
    [[nodiscard]] bool isPlaying(const AnimationPtr& animation) const;
    [[nodiscard]] bool fightOrDifficultiesPlay() const;
    void installMouthLevels();

    Anchor m_animMode = Anchor::Quib;
    AnimationPtr m_animBlinkQuib;
    AnimationPtr m_animBlinkDorv;
    AnimationPtr m_animListenQuib;
    AnimationPtr m_animListenDorv;
    AnimationPtr m_animTalkQuib;
    AnimationPtr m_animTalkDorv;
    AnimationPtr m_animBlankAnimation;
    AnimationPtr m_animQuibDorvFight;
    AnimationPtr m_animTechDifficulties;
    AnimationPtr m_animFullScreenAd;
    AnimationPtr m_animIntro;
    std::unique_ptr<PermutationGenerator> m_animsAfterQuibSpeaks;
    std::unique_ptr<PermutationGenerator> m_animsAfterDorvSpeaks;

    QPointer<platform::ImageButton> m_btnQuibActions;
    QPointer<platform::ImageButton> m_btnDorvActions;
    QPointer<platform::ImageButton> m_btnFight;
    QPointer<platform::ImageButton> m_btnOpenGallery;
    QPointer<platform::ImageButton> m_btnTalkQuib;
    QPointer<platform::ImageButton> m_btnTalkDorv;
    bool m_buttonsWired = false;

    std::unique_ptr<DeskTouches> m_touches;
    std::unique_ptr<AnchorActions> m_actions;
    std::unique_ptr<DeskTv> m_tv;
    // Last, so that it goes first: a cut still running reports to it and ends before the rest.
    std::unique_ptr<UserVideo> m_userVideo;
};
