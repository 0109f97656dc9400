#pragma once

#include "engine/soundanimation.h"
#include "platform/ui/imageview.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

// An image view that plays one animation on itself, at a recording layer of its own, so that
// a piece of the stage that is not an anchor (the TV picture, a promotion element) animates on
// its own clock and still shows in the video recording. The owner gives the animation the
// view's layer before it plays. Its animations stay silent and it keeps the touches it gets.
// Main thread only.
class PimsyAnimatedView : public platform::ImageView, public SoundAnimationDelegate
{
    Q_OBJECT

  public:
    explicit PimsyAnimatedView(int layerIndex, QWidget* parent = nullptr);
    ~PimsyAnimatedView() override;

    PimsyAnimatedView(const PimsyAnimatedView&) = delete;
    PimsyAnimatedView& operator=(const PimsyAnimatedView&) = delete;

    // Plays the current animation on this view from its first frame.
    virtual void play();
    void setAnimationFrozen(bool frozen);
    // A picture at this view's layer and position in the recording; a null path empties the
    // layer, except once the recording has its end.
    void addImageToRecording(const QString& path);
    // Stops both animations, hides the view and empties its layer in the recording.
    void removeMe();

    // SoundAnimationDelegate: nothing to do unless a subclass says otherwise.
    void animationPlaySound(const QString& path) override { (void)path; }
    void animationDidFinish(SoundAnimation* animation) override { (void)animation; }
    virtual void animationStopSound() {}

    [[nodiscard]] const std::shared_ptr<SoundAnimation>& currentAnimation() const
    {
        return m_currentAnimation;
    }
    void setCurrentAnimation(std::shared_ptr<SoundAnimation> animation)
    {
        m_currentAnimation = std::move(animation);
    }
    [[nodiscard]] const std::shared_ptr<SoundAnimation>& popAnimation() const { return m_popAnimation; }
    void setPopAnimation(std::shared_ptr<SoundAnimation> animation) { m_popAnimation = std::move(animation); }
    [[nodiscard]] int layerIndex() const { return m_layerIndex; }
    void setLayerIndex(int layer) { m_layerIndex = layer; }
    // The owner; not kept alive by the view.
    [[nodiscard]] QObject* delegate() const { return m_delegate; }
    void setDelegate(QObject* owner) { m_delegate = owner; }
    [[nodiscard]] bool removeFlag() const { return m_removeFlag; }

  protected:
    // Touches end here.
    void mousePressEvent(QMouseEvent* event) override;

  private:
    // An animation kept elsewhere may outlive this view: it must not call back into it, nor keep
    // recording pictures of a view that is gone.
    void detach(const std::shared_ptr<SoundAnimation>& animation);

    std::shared_ptr<SoundAnimation> m_currentAnimation;
    std::shared_ptr<SoundAnimation> m_popAnimation;
    int m_layerIndex = 0;
    QPointer<QObject> m_delegate;
    bool m_removeFlag = false;
};
