#pragma once

#include "platform/ui/touchtranslator.h"
#include "stage/touchs.h"

#include <QPointF>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

// The stage's touch tracking: the platform's touch calls become taps, moves and the ends of
// moved touches for the character screen. A touch not moved within a fifth of a second of its
// touch-down is a tap. Points are in the stage's view; a touch is identified by an id. Main thread
// only.
class StageTouchTracker
{
  public:
    // What the tracker needs of the stage it tracks for.
    struct Stage
    {
        std::function<bool()> paused;
        // A recorded replay is playing: moves are not the character's then.
        std::function<bool()> replayPlays;
        // The views whose touches are the character's: the animated view and the banner slot.
        std::function<QWidget*()> animatedView;
        std::function<QWidget*()> bannerView;
        std::function<void()> resetBannerFrame;
        std::function<bool(const QWidget*)> isAboutView;
        std::function<void()> closeAbout;
        // Runs the tap check once, after the given delay in seconds.
        std::function<void(double delay, std::function<void()> check)> scheduleTapCheck;
        std::function<void(QPointF)> tap;
        std::function<void(int, TouchS*, QPointF)> moved;
        std::function<void(int, TouchS*, QPointF)> endedAfterMoved;
    };

    explicit StageTouchTracker(Stage stage);

    void touchesBegan(const std::vector<platform::Touch>& touches);
    void touchesMoved(const std::vector<platform::Touch>& touches, QWidget* view);
    void touchesEnded(const std::vector<platform::Touch>& touches, QWidget* view);
    void touchesCancelled(const std::vector<int>& touches);
    // Plays once per move: the first call after a play only moves the touch's start point.
    static void playAnimationWithTouch(TouchS* touch, QPointF currentPos, const std::function<void()>& play);

    [[nodiscard]] const std::vector<std::unique_ptr<TouchS>>& touches() const { return m_touchesArray; }
    void clear() { m_touchesArray.clear(); }
    void reserve(std::size_t count) { m_touchesArray.reserve(count); }
    // Taps leave their records in the list (a character screen that reads them later).
    void setCheckIfHitTouchDoesNotRemovesTouches(bool value)
    {
        m_checkIfHitTouchDoesNotRemovesTouches = value;
    }

    [[nodiscard]] static float pointDistanceSquared(QPointF a, QPointF b);
    [[nodiscard]] static bool isTouchInView(const QWidget* view, QPointF point);

    // Turns the touches not moved since touch-down into taps.
    void checkIfHitTouch();
    // The live record following the platform's touch, if any.
    [[nodiscard]] TouchS* getTouchByUITouch(int touch);
    // Drops the records marked for removal.
    void doTouchesCleanup();

  private:
    Stage m_stage;
    std::vector<std::unique_ptr<TouchS>> m_touchesArray;
    double m_lastTouchStartTime = 0;
    bool m_checkIfHitTouchDoesNotRemovesTouches = false;
};
