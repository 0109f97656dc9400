#pragma once

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <memory>

class SoundAnimation;
class TouchS;
class VellumcastViewController;
struct StageLayout;

// The news desk's answer to touches on the anchors: a tap pokes, a finger that moves turns the
// anchor under it frame by frame, and a swipe across a body turns it or pokes it. Owns the
// anchors' body regions, which the touches are measured against, and the pokes and rotations.
// Main thread only.
class DeskTouches
{
  public:
    using AnimationPtr = std::shared_ptr<SoundAnimation>;

    explicit DeskTouches(VellumcastViewController& desk);
    DeskTouches(const DeskTouches&) = delete;
    DeskTouches& operator=(const DeskTouches&) = delete;

    // The invisible regions over the anchors' bodies, on the desk's view.
    void placeBodies(QWidget* root, const StageLayout& layout);
    // The pokes and the rotations, in the order of the desk's animation table.
    void buildPokesAndRotations();

    void tap(QPointF point);
    void moved(QPointF point);
    void endedAfterMoved(TouchS* record, QPointF end);

    [[nodiscard]] const AnimationPtr& quibPoke() const { return m_quibPoke; }
    [[nodiscard]] const AnimationPtr& dorvPoke() const { return m_dorvPoke; }
    [[nodiscard]] AnimationPtr rotation(bool quib, bool right) const;
    [[nodiscard]] QWidget* quibBody() const { return m_quibBody; }
    [[nodiscard]] QWidget* dorvBody() const { return m_dorvBody; }

  private:
    VellumcastViewController& m_desk;
    QPointer<QWidget> m_quibBody;
    QPointer<QWidget> m_dorvBody;
    AnimationPtr m_quibPoke;
    AnimationPtr m_dorvPoke;
    AnimationPtr m_quibRotateLeft;
    AnimationPtr m_quibRotateRight;
    AnimationPtr m_dorvRotateLeft;
    AnimationPtr m_dorvRotateRight;
};
