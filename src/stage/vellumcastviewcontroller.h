#pragma once

#include "ads/videoadanimatedview.h"
#include "engine/permutationgenerator.h"
#include "platform/foundation/result.h"
#include "stage/echopalviewcontroller.h"
#include "stage/gallerypicker.h"
#include "stage/progressviewcontroller.h"

#include <QStringList>

#include <atomic>
#include <thread>

class GizmarHornAnimation;
class InfiniteRepeatedAnimation;
class RepeatedAnimation;
class SwipeRotateAnimation;
class TalkAnimation;
class TalkAnimationFromFile;

// Whose turn it is on the desk: the anchor that repeats the next utterance.
enum class Anchor : int
{
    Quib = 1,
    Dorv = 2,
};

// The news desk: two anchors, Quib on the left and Dorv on the right, with the turn that passes
// between them after each utterance, their idle animations, reactions, pokes, swipes and
// rotations, their action buttons (Quib: horn, straw, squirt; Dorv: boxing glove, gun), the
// fight with its technical difficulties, and the intro.
class VellumcastViewController : public EchopalViewController
{
    Q_OBJECT

  public:
    // The desk's own delayed call, by name.
    static constexpr const char* kCheckNewsletterOrNews = "checkNewsletterOrNews";

    explicit VellumcastViewController(QObject* parent = nullptr);
    ~VellumcastViewController() override;

    void loadView() override;

    void initViews() override;
    void gridHasBeenLoaded() override;
    void appGridDidClose() override;
    void KestrixNewsDidClose() override;
    // The splash never cuts the intro short: the intro's end asks again.
    void KestrixNewsNewSplashScreenReady() override;
    // Plays the announcement of a full-screen ad when one is due; true when it started.
    bool startFullScreenAdLeadIn();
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
    void startQuibAction();
    void startQuibActionTouchUp();
    void touchHorn();
    void touchHornUp();
    void startDorvAction();
    void startFighting();

    void techDifficultiesStart();
    void techDifficultiesEnd();
    void checkNewsletterOrNews() { (void)showNewsletterOrNewsAlert(); }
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
    [[nodiscard]] const AnimationPtr& animQuibPoke() const { return m_animQuibPoke; }
    [[nodiscard]] const AnimationPtr& animDorvPoke() const { return m_animDorvPoke; }
    [[nodiscard]] const AnimationPtr& animQuibDorvFight() const { return m_animQuibDorvFight; }
    [[nodiscard]] const AnimationPtr& animTechDifficulties() const { return m_animTechDifficulties; }
    [[nodiscard]] const AnimationPtr& animQuibAirhorn() const { return m_animQuibAirhorn; }
    [[nodiscard]] const AnimationPtr& animQuibStraw() const { return m_animQuibStraw; }
    [[nodiscard]] const AnimationPtr& animQuibSquirt() const { return m_animQuibSquirt; }
    [[nodiscard]] const AnimationPtr& animDorvBox() const { return m_animDorvBox; }
    [[nodiscard]] const AnimationPtr& animDorvGun() const { return m_animDorvGun; }
    [[nodiscard]] const AnimationPtr& animDorvGunHit() const { return m_animDorvGunHit; }
    [[nodiscard]] const AnimationPtr& animDorvGunMiss() const { return m_animDorvGunMiss; }
    [[nodiscard]] const AnimationPtr& animFullScreenAd() const { return m_animFullScreenAd; }
    [[nodiscard]] AnimationPtr rotation(bool quib, bool right) const;
    [[nodiscard]] PermutationGenerator* animsAfterQuibSpeaks() const { return m_animsAfterQuibSpeaks.get(); }
    [[nodiscard]] PermutationGenerator* animsAfterDorvSpeaks() const { return m_animsAfterDorvSpeaks.get(); }
    [[nodiscard]] QWidget* quibBody() const { return m_btnQuibBody; }
    [[nodiscard]] QWidget* dorvBody() const { return m_btnDorvBody; }

    // --- the TV (vellumcastviewcontroller_tv.cpp)
    // The TV's recording layer.
    static constexpr int kPromoAdLayer = 44;
    // A new TV over the desk's TV rectangle: the user's video once there is one, else the ads.
    void initPromoAnim();
    void playPromoAd();
    void pausePromoAd();
    void removePromoAd();
    [[nodiscard]] VideoAdAnimatedView* promoAdView() const { return m_promoAdView; }
    // The TV hides while the recorded show replays, since the replay draws the recorded TV.
    void startAnimationReplay() override;
    void stopAnimationReplay() override;

    // --- the user's own video (vellumcastviewcontroller_uservideo.cpp)
    // The user-video button: with a camera the source bubble, without one the picker at once.
    void toggleGalleryBubble();
    // The source bubble, hidden, over the desk.
    void initGalleryPicker();
    void hideGalleryPicker();
    [[nodiscard]] GalleryPicker* galleryPicker() const { return m_galleryPicker; }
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
    // Pauses the stage (stopping a recording) and puts the picker up.
    void openMediaPickerWithCamera(bool camera);
    void imagePickerControllerDidCancel();
    // The picker closed without a choice by a tap beside it; the same as a cancel here, where
    // the picker is a dialog of its own.
    void popoverControllerDidDismissPopover();
    // The full-screen ad waits its whole time again from now.
    void resetFullScreenAdTimer();
    // Covers the stage with the progress overlay and cuts the movie on a thread of its own.
    void didFinishPickingMedia(const QString& path);
    void updateProgressInMainThread(int value);
    void updateFrameCountInMainThread(int count);
    // "AD" while the TV plays ads, else "CAMERA" or "FILE" after where the user's video came from.
    [[nodiscard]] QString getNewsVideoTypeStr() override;
    [[nodiscard]] static bool deviceSupportsVideoGallery();
    // The user video's frames; empty while the TV plays ads.
    [[nodiscard]] const QStringList& videoAdAnimationImages() const { return m_videoAdAnimationImages; }
    [[nodiscard]] bool videoFromCamera() const { return m_videoFromCamera; }
    [[nodiscard]] ProgressViewController* promoProgress() const { return m_promoProgress; }
    [[nodiscard]] bool isCuttingVideo() const { return m_cutting; }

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
    AnimationPtr keep(const AnimationPtr& animation);
    AnimationPtr makeAnimation(const QString& folder, const SoundNames& sounds, int soundFrameStart = 0);
    void buildIdleAnimations();
    void buildTalkAndListen();
    void buildReactionsAndPokes();
    void buildFightAndActions();
    void backToTheNews();
    [[nodiscard]] bool isPlaying(const AnimationPtr& animation) const;
    [[nodiscard]] bool fightOrDifficultiesPlay() const;
    void installMouthLevels();
    // Background thread: the cut, reported to the main thread as it goes and when it ends.
    void extractImagesFromVideo(const QString& path, bool fromCamera, bool rotate);
    void extractFinished(const platform::Result<QStringList>& cut);
    void joinCutThread();

    Anchor m_animMode = Anchor::Quib;
    AnimationPtr m_animBlinkQuib;
    AnimationPtr m_animBlinkDorv;
    AnimationPtr m_animListenQuib;
    AnimationPtr m_animListenDorv;
    AnimationPtr m_animTalkQuib;
    AnimationPtr m_animTalkDorv;
    AnimationPtr m_animBlankAnimation;
    AnimationPtr m_animQuibPoke;
    AnimationPtr m_animDorvPoke;
    AnimationPtr m_animQuibRotateLeft;
    AnimationPtr m_animQuibRotateRight;
    AnimationPtr m_animDorvRotateLeft;
    AnimationPtr m_animDorvRotateRight;
    AnimationPtr m_animQuibDorvFight;
    AnimationPtr m_animTechDifficulties;
    AnimationPtr m_animDorvBox;
    AnimationPtr m_animDorvGun;
    AnimationPtr m_animDorvGunHit;
    AnimationPtr m_animDorvGunMiss;
    AnimationPtr m_animQuibAirhorn;
    AnimationPtr m_animQuibStraw;
    AnimationPtr m_animQuibSquirt;
    AnimationPtr m_animFullScreenAd;
    AnimationPtr m_animIntro;
    std::unique_ptr<PermutationGenerator> m_animsAfterQuibSpeaks;
    std::unique_ptr<PermutationGenerator> m_animsAfterDorvSpeaks;
    std::unique_ptr<PermutationGenerator> m_animsQuibActions;
    std::unique_ptr<PermutationGenerator> m_animsDorvActions;

    QPointer<QWidget> m_btnQuibBody;
    QPointer<QWidget> m_btnDorvBody;
    QPointer<platform::ImageButton> m_btnQuibActions;
    QPointer<platform::ImageButton> m_btnDorvActions;
    QPointer<platform::ImageButton> m_btnFight;
    QPointer<platform::ImageButton> m_btnOpenGallery;
    QPointer<platform::ImageButton> m_btnTalkQuib;
    QPointer<platform::ImageButton> m_btnTalkDorv;
    bool m_buttonsWired = false;

    QPointer<VideoAdAnimatedView> m_promoAdView;
    QStringList m_videoAdAnimationImages;
    bool m_videoFromCamera = false;
    bool m_shouldRotateVideo = false;
    bool m_cutting = false;
    QPointer<ProgressViewController> m_promoProgress;
    QPointer<GalleryPicker> m_galleryPicker;
    std::thread m_cutThread;
};
