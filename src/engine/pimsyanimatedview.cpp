/*
 * Passes play and freeze through to the current animation, and on removal pauses both the current
 * and the pop animation, hides the view and sends a null picture for its layer to the recording.
 * The destructor detaches both animations, so an animation held elsewhere no longer calls back
 * into a view that is gone.
 */
#include "engine/pimsyanimatedview.h"

#include "engine/recordingseam.h"

#include <QMouseEvent>

PimsyAnimatedView::PimsyAnimatedView(int layerIndex, QWidget* parent)
    : platform::ImageView(parent), m_layerIndex(layerIndex)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

PimsyAnimatedView::~PimsyAnimatedView()
{
    animationStopSound();
    detach(m_currentAnimation);
    detach(m_popAnimation);
}

void PimsyAnimatedView::detach(const std::shared_ptr<SoundAnimation>& animation)
{
    // Only an animation whose delegate is still this view is paused and cut loose; one already
    // handed to another delegate keeps playing.
    if (animation && animation->delegate() == this) {
        animation->setAnimationPaused(true);
        animation->setDelegate(nullptr);
    }
}

void PimsyAnimatedView::play()
{
    if (m_currentAnimation) {
        m_currentAnimation->play(this);
    }
}

void PimsyAnimatedView::setAnimationFrozen(bool frozen)
{
    if (m_currentAnimation) {
        m_currentAnimation->setAnimationFrozen(frozen);
    }
}

void PimsyAnimatedView::addImageToRecording(const QString& path)
{
    RecordingSeam& recording = RecordingSeam::shared();
    // A null path would clear the layer, but once the recording has its end the clearing is
    // skipped, so the layer keeps its last picture.
    if (path.isNull() && recording.isEndTimeSet()) {
        return;
    }
    recording.addImageInBox(path, m_layerIndex, QRectF(geometry()), 1.0, 0.0);
}

void PimsyAnimatedView::removeMe()
{
    if (m_currentAnimation) {
        m_currentAnimation->setAnimationPaused(true);
    }
    if (m_popAnimation) {
        m_popAnimation->setAnimationPaused(true);
    }
    m_removeFlag = true;
    hide();
    addImageToRecording(QString());
}

void PimsyAnimatedView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}
