#pragma once

#include "platform/foundation/scheduler.h"
#include "platform/ui/imageview.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

class SoundAnimation;
class MemImageCache;
class FrameStore;

// Who hears from an animation: the main view controller. Every message is optional.
class SoundAnimationDelegate
{
  public:
    virtual ~SoundAnimationDelegate() = default;
    // A sound is due; the delegate plays it.
    virtual void animationPlaySound(const QString& path) { (void)path; }
    // Once, when the animation has finished (never on a pause).
    virtual void animationDidFinish(SoundAnimation* animation) { (void)animation; }
    // Asked by the held-loop horn on every frame and while its sound plays.
    [[nodiscard]] virtual bool animationIsAudioPlaying() { return false; }
    [[nodiscard]] virtual bool animationIsAudioFinishingStage() { return false; }
};

// Sound names as given at creation: no list at all means a silent animation; a null entry
// (QString()) stands for an entry that is not a name and is skipped when picked.
using SoundNames = std::optional<QStringList>;

// One named animation of the stage: frame image paths from a bundle folder, optional sounds,
// and a frame clock at 10 frames per second. When the clock falls behind, the frames that are
// due are not shown but still reach the recording, so a recorded show keeps its timing.
// Main thread only.
class SoundAnimation
{
  public:
    SoundAnimation();
    SoundAnimation(const QString& folder, const SoundNames& sounds, bool pngs = false,
                   bool loadImagesPaths = true);
    // Keeps frames `from` to `to`, both included (clipped to the folder).
    SoundAnimation(const QString& folder, int from, int to, const SoundNames& sounds);
    virtual ~SoundAnimation();

    SoundAnimation(const SoundAnimation&) = delete;
    SoundAnimation& operator=(const SoundAnimation&) = delete;

    static std::shared_ptr<SoundAnimation> animationWithFolder(const QString& folder,
                                                               const SoundNames& sounds);
    // One sound name; a null name gives a silent animation.
    static std::shared_ptr<SoundAnimation> animationWithFolder(const QString& folder, const QString& sound);
    static std::shared_ptr<SoundAnimation> animationWithFolder(const QString& folder, int from, int to,
                                                               const SoundNames& sounds);

    // Paths and images.
    [[nodiscard]] static QString getAnimationsFolder();
    [[nodiscard]] static QStringList getImagesFromFolder(const QString& folder, const QString& imageType);
    [[nodiscard]] QStringList getImagesFromFolder(const QString& folder) const;
    [[nodiscard]] static QString getSoundPath(const QString& name,
                                              const QString& type = QStringLiteral("wav"));
    [[nodiscard]] static QString getSoundPathInDocuments(const QString& name);
    [[nodiscard]] static SoundNames getSoundPathsFromNames(const SoundNames& names);
    [[nodiscard]] static QImage loadImageFromPathRetina(const QString& path);
    [[nodiscard]] static QImage loadCachedImageWithPath(const QString& path);
    [[nodiscard]] QImage loadImageWithPath(const QString& path) const;
    // Has the frames of an animation that is not cached decoded in the background now, for
    // an animation that will play again and again.
    void prefetchImages() const;
    // Sets the picture of `path` on `view`, as loadImageWithPath gives it.
    void showImage(platform::ImageView& view, const QString& path) const;
    void loadAllImagesIntoCacheNow();
    static void enableImageCache(bool enable);
    [[nodiscard]] static bool isImageCacheEnabled();
    static void clearStaticContent();
    [[nodiscard]] static MemImageCache* sharedImageCache();
    // Where the pictures of animations that are not cached are kept between showings;
    // cleared with the cache on a memory warning.
    [[nodiscard]] static FrameStore& shownFrameStore();
    static void setAnimationStartImagePath(const QString& path);
    [[nodiscard]] static QString animationStartImagePath();
    [[nodiscard]] static QImage animationStartImage();
    // Sets the start picture on `view` with what the frame store knows of it, so that the
    // view finds where it differs from the frame it replaces without comparing whole pictures.
    static void showAnimationStartImage(platform::ImageView& view);
    // Plays a bundle sound by name once, beside the player's queue; the stage does not use it.
    static void systemSoundPlayFile(const QString& name);

    // What every animation shares: the start picture, the image cache and the frame store. The
    // program has one for its whole run; a test installs a fresh one for its scope.
    struct ClassState
    {
        ClassState();
        ~ClassState();
        ClassState(const ClassState&) = delete;
        ClassState& operator=(const ClassState&) = delete;

        QString startImagePath;
        QImage startImage;
        bool cacheEnabled = false;
        std::unique_ptr<MemImageCache> cache;
        // The pictures shown by animations that are not cached, kept compactly (see FrameStore).
        std::unique_ptr<FrameStore> shownFrames;
        // Written on the main thread when the folders are first named, read by the background
        // decoder.
        std::atomic<bool> retina = false;
    };

    // Frame-list edits; each installs a new list. Indices outside the lists are clipped.
    void extendAnimationAtEndWithAnimation(const SoundAnimation& other);
    void extendAnimationAtBeginningWithAnimation(const SoundAnimation& other);
    void extendAnimationAtEndWithReverseAnimation(const SoundAnimation& other);
    void extendAnimationAtFrame(int index, const SoundAnimation& other, int from, int to);
    void extendAnimationAtEndWithAnimation(const SoundAnimation& other, int from, int to);
    void extendAnimationAtBeginningWithAnimation(const SoundAnimation& other, int from, int to);
    void extendAnimationAtFrameWithAnimationFrame(int index, const SoundAnimation& other, int frame,
                                                  int count);
    void extendAnimationAtEndWithAnimationFrame(const SoundAnimation& other, int frame, int count);
    void extendFrameAtIndex(int index, int repeatCount);
    void extendAnimationAtEndWithFrame(const QString& path, int count);
    void extendAnimationAtBeginningWithFrame(const QString& path, int count);
    void extendAnimationAtEndWithLastFrames(int lastFrames, int repeat);
    QStringList deleteAnimationFramesFrom(int index);

    // Playing.
    virtual void play(platform::ImageView* view);
    // One tick of the frame clock.
    virtual void playNextFrame();
    [[nodiscard]] virtual QString nextFramePath();
    [[nodiscard]] virtual bool shouldPlayNextFrame(const QString& path);
    virtual void playSound();
    void audioQueuePlayFile(const QString& path);
    virtual void onAnimationFinished() {}
    // Told which animation is about to take the stage; animations that resume a segment on a
    // second press use it to start from the beginning after something else has played.
    virtual void checkIfBetweenOtherAnimation(SoundAnimation* other) { (void)other; }
    virtual void resetCurrentFrame() { m_currentFrame = 0; }
    void resetFrameNumber() { m_currentFrame = 0; }
    void doSoundSyncWithTimeInterval(double time);
    void addNewAnimationRecordingImage(const QString& path);
    void addCurrentFrameToRecording();
    // Frames due since play: round((now - start) x 10) + 1.
    [[nodiscard]] int animationTimeFrameNumber() const;
    // The next frame's due time minus now, in seconds.
    [[nodiscard]] double getTimestampCorrection() const;
    [[nodiscard]] bool isTimerRunning() const { return m_timer != 0; }
    // Shows the first frame on imageView; nothing assigns that view, so this changes nothing.
    void resetAnimation();

    // Properties.
    [[nodiscard]] const QStringList& images() const { return m_images; }
    void setImages(const QStringList& images) { m_images = images; }
    [[nodiscard]] const SoundNames& soundFilenames() const { return m_soundFilenames; }
    [[nodiscard]] const SoundNames& soundIDs() const { return m_soundIDs; }
    [[nodiscard]] bool hasSounds() const { return m_soundFilenames.has_value(); }
    [[nodiscard]] const QString& imagesFolderName() const { return m_imagesFolderName; }
    [[nodiscard]] int repeatCount() const { return m_repeatCount; }
    void setRepeatCount(int count) { m_repeatCount = count; }
    [[nodiscard]] int repeatCountCurrent() const { return m_repeatCountCurrent; }
    [[nodiscard]] int currentFrame() const { return m_currentFrame; }
    void setCurrentFrame(int frame) { m_currentFrame = frame; }
    [[nodiscard]] bool animationPaused() const { return m_animationPaused; }
    void setAnimationPaused(bool paused) { m_animationPaused = paused; }
    [[nodiscard]] bool animationFrozen() const { return m_animationFrozen; }
    void setAnimationFrozen(bool frozen) { m_animationFrozen = frozen; }
    [[nodiscard]] bool animationFinished() const { return m_animationFinished; }
    [[nodiscard]] SoundAnimationDelegate* delegate() const { return m_delegate; }
    void setDelegate(SoundAnimationDelegate* delegate) { m_delegate = delegate; }
    [[nodiscard]] int soundFrameStart() const { return m_soundFrameStart; }
    void setSoundFrameStart(int frame) { m_soundFrameStart = frame; }
    [[nodiscard]] bool isCachedAnimation() const { return m_isCachedAnimation; }
    void setIsCachedAnimation(bool cached) { m_isCachedAnimation = cached; }
    [[nodiscard]] bool loadPngImages() const { return m_loadPngImages; }
    [[nodiscard]] int layerIndex() const { return m_layerIndex; }
    void setLayerIndex(int layer) { m_layerIndex = layer; }
    [[nodiscard]] platform::ImageView* layerView() const { return m_layerView; }
    [[nodiscard]] double animationStartTime() const { return m_animationStartTime; }
    [[nodiscard]] int animationFrameCount() const { return m_animationFrameCount; }
    [[nodiscard]] bool waitingForSoundSync() const { return m_waitingForSoundSync; }
    void setWaitingForSoundSync(bool waiting) { m_waitingForSoundSync = waiting; }
    [[nodiscard]] bool waitForSoundSync() const { return m_waitForSoundSync; }
    void setWaitForSoundSync(bool wait) { m_waitForSoundSync = wait; }
    [[nodiscard]] bool doNotRecord() const { return m_doNotRecord; }
    void setDoNotRecord(bool value) { m_doNotRecord = value; }
    [[nodiscard]] bool canListen() const { return m_canListen; }
    void setCanListen(bool value) { m_canListen = value; }
    [[nodiscard]] bool animationStart() const { return m_animationStart; }

  protected:
    void stopTimer();
    void setAnimationFinished(bool finished) { m_animationFinished = finished; }

    QStringList m_images;
    SoundNames m_soundFilenames;
    SoundNames m_soundIDs;
    QString m_imagesFolderName;
    int m_repeatCount = 1;
    int m_repeatCountCurrent = 0;
    int m_currentFrame = 0;
    bool m_animationPaused = true;
    bool m_animationFrozen = false;
    bool m_animationStart = false;
    bool m_animationFinished = false;
    SoundAnimationDelegate* m_delegate = nullptr;
    platform::TimerId m_timer = 0;
    int m_soundFrameStart = 0;
    bool m_isCachedAnimation = false;
    bool m_loadPngImages = false;
    int m_layerIndex = 0;
    QPointer<platform::ImageView> m_layerView;
    QPointer<platform::ImageView> m_imageView;
    double m_animationStartTime = 0;
    int m_animationFrameCount = 0;
    bool m_waitingForSoundSync = false;
    bool m_waitForSoundSync = false;
    bool m_doNotRecord = false;
    bool m_canListen = false;
};
