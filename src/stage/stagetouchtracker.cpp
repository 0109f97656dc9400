/*
 * Turns raw touch calls into taps, moves and ends of moved touches, delivered through the Stage
 * callbacks. Each touch-down adds a TouchS record per touch and schedules one tap check. Records
 * are found by platform id among those not flagged for removal, and flagged ones are dropped at
 * the end of each move, end and cancel call. A touch counts as moved once it is more than 5 points
 * from its start, at least 5 ms after touch-down. An unmoved touch becomes a tap either when the
 * delayed check runs or when it ends.
 */
#include "stage/stagetouchtracker.h"

#include "platform/foundation/clock.h"

#include <QWidget>

namespace {
// At touch-down the list is emptied once it holds more than 50 records, for example 51, even
// records of touches still down.
constexpr std::size_t kMaxTouchRecords = 50;
// A touch not moved this long after touch-down is a tap.
constexpr double kTapCheckDelay = 0.2;
} // namespace

StageTouchTracker::StageTouchTracker(Stage stage) : m_stage(std::move(stage)) {}

void StageTouchTracker::touchesBegan(const std::vector<platform::Touch>& touches)
{
    m_lastTouchStartTime = platform::Clock::shared().now();
    if (m_touchesArray.size() > kMaxTouchRecords) {
        m_touchesArray.clear();
    }
    for (const auto& [id, point] : touches) {
        auto record = std::make_unique<TouchS>();
        record->startTime = m_lastTouchStartTime;
        record->startPoint = point;
        record->lastPoint = point;
        record->origTouch = id;
        m_touchesArray.push_back(std::move(record));
    }
    // One check for the whole call, however many touches it brought.
    m_stage.scheduleTapCheck(kTapCheckDelay, [this] { checkIfHitTouch(); });
}

void StageTouchTracker::checkIfHitTouch()
{
    // While paused the check drops all records and taps nothing.
    if (m_stage.paused()) {
        m_touchesArray.clear();
        return;
    }
    std::vector<QPointF> taps;
    // Walks backwards so that erasing does not shift unvisited indices. Taps are gathered first
    // and delivered after the loop, newest first, so the tap hook never runs while the list is
    // being edited.
    for (auto i = m_touchesArray.size(); i-- > 0;) {
        TouchS* t = m_touchesArray[i].get();
        if (t->didMove || t->removeFlag) {
            continue;
        }
        taps.push_back(t->startPoint);
        // With the flag set, a tapped record stays and a later check taps it again.
        if (!m_checkIfHitTouchDoesNotRemovesTouches) {
            m_touchesArray.erase(m_touchesArray.begin() + std::ptrdiff_t(i));
        }
    }
    for (const QPointF& p : taps) {
        m_stage.tap(p);
    }
}

TouchS* StageTouchTracker::getTouchByUITouch(int touch)
{
    for (const auto& t : m_touchesArray) {
        // Flagged records are skipped, so a reused id finds its newer record.
        if (t->origTouch == touch && !t->removeFlag) {
            return t.get();
        }
    }
    return nullptr;
}

void StageTouchTracker::doTouchesCleanup()
{
    // Backwards for the same reason as in checkIfHitTouch.
    for (auto i = m_touchesArray.size(); i-- > 0;) {
        if (m_touchesArray[i]->removeFlag) {
            m_touchesArray.erase(m_touchesArray.begin() + std::ptrdiff_t(i));
        }
    }
}

void StageTouchTracker::touchesMoved(const std::vector<platform::Touch>& touches, QWidget* view)
{
    // Moves over any other view are ignored outright.
    if (view != m_stage.animatedView() && view != m_stage.bannerView()) {
        return;
    }
    const double now = platform::Clock::shared().now();
    for (const auto& [id, point] : touches) {
        TouchS* record = getTouchByUITouch(id);
        if (!record) {
            continue;
        }
        // The elapsed time is taken in double: seconds since the reference date do not fit a
        // float finely enough to see 5 ms.
        if (now - record->startTime < 0.005) {
            continue;
        }
        // The squared distance is truncated to int. An offset of (3,4) gives 25, not a move; (4,4)
        // gives 32, a move. didMove is set even during a replay, and only the hook is skipped.
        const int d = int(pointDistanceSquared(point, record->startPoint));
        if (d > 25) {
            record->didMove = true;
            if (!m_stage.replayPlays()) {
                m_stage.moved(id, record, point);
            }
        }
    }
    doTouchesCleanup();
}

void StageTouchTracker::touchesEnded(const std::vector<platform::Touch>& touches, QWidget* view)
{
    for (const auto& [id, point] : touches) {
        TouchS* record = getTouchByUITouch(id);
        // Ending over the banner resets its frame even when no record follows the touch.
        QWidget* banner = m_stage.bannerView();
        if (view == m_stage.animatedView() || view == banner) {
            if (view == banner) {
                m_stage.resetBannerFrame();
            }
            if (!record) {
                continue;
            }
            if (!record->didMove) {
                // The tap uses the end point, not the start point.
                m_stage.tap(point);
            } else {
                m_stage.endedAfterMoved(id, record, point);
            }
            // The hook may have paused the stage and emptied the list.
            if (TouchS* again = getTouchByUITouch(id)) {
                again->removeFlag = true;
            }
        } else {
            // A touch ending on any other view closes the about view if it is that view.
            if (m_stage.isAboutView(view)) {
                m_stage.closeAbout();
            }
            if (record) {
                record->removeFlag = true;
            }
        }
    }
    doTouchesCleanup();
}

// A cancel only flags the records; nothing is delivered.
void StageTouchTracker::touchesCancelled(const std::vector<int>& touches)
{
    for (int id : touches) {
        if (TouchS* record = getTouchByUITouch(id)) {
            record->removeFlag = true;
        }
    }
    doTouchesCleanup();
}

void StageTouchTracker::playAnimationWithTouch(TouchS* touch, QPointF currentPos,
                                               const std::function<void()>& play)
{
    if (!touch) {
        return;
    }
    // Calls alternate: the first plays and sets the flag, the second only moves the start point to
    // currentPos and clears it, the third plays again.
    if (touch->resetStartPositionOnMove) {
        touch->startPoint = currentPos;
        touch->resetStartPositionOnMove = false;
        return;
    }
    play();
    touch->resetStartPositionOnMove = true;
}

float StageTouchTracker::pointDistanceSquared(QPointF a, QPointF b)
{
    // The difference is taken in float.
    const float dx = float(a.x() - b.x());
    const float dy = float(a.y() - b.y());
    return dx * dx + dy * dy;
}

bool StageTouchTracker::isTouchInView(const QWidget* view, QPointF point)
{
    if (!view) {
        return false;
    }
    const QRectF frame = view->geometry();
    // Edges are inclusive, and geometry() is in the parent's coordinates, so the point must be
    // too.
    return point.x() >= frame.left() && point.x() <= frame.left() + frame.width() &&
           point.y() >= frame.top() && point.y() <= frame.top() + frame.height();
}
