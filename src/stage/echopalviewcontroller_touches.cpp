// Touch tracking of the main view controller: the phone's touch calls become taps, moves and the
// ends of moved touches for the character screen.

#include "platform/foundation/clock.h"
#include "platform/ui/imageview.h"
#include "stage/echopalviewcontroller.h"

namespace {
// This is a soft cap. The list is cleared only when a new touch-down finds more than 50 records,
// so up to 51 can exist before all are dropped.
constexpr std::size_t kMaxTouchRecords = 50;
// A touch not moved this long after touch-down is a tap.
constexpr double kTapCheckDelay = 0.2;
} // namespace

void EchopalViewController::touchesBegan(const std::vector<platform::Touch>& touches)
{
    // Every touch in one call gets the same start time, and m_lastTouchStartTime keeps the latest
    // touch-down.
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
    performAfterDelay(kCheckIfHitTouch, kTapCheckDelay, [this] { checkIfHitTouch(); });
}

void EchopalViewController::checkIfHitTouch()
{
    // While animations are paused, every pending record is dropped and no tap is processed.
    if (m_animationsPaused) {
        m_touchesArray.clear();
        return;
    }
    std::vector<QPointF> taps;
    // The loop walks backwards so that erasing index i does not shift records not yet visited.
    // Taps are gathered first and processed after the loop, so the handlers cannot change the list
    // mid-walk. The newest touch is handled first.
    for (auto i = m_touchesArray.size(); i-- > 0;) {
        TouchS* t = m_touchesArray[i].get();
        if (t->didMove || t->removeFlag) {
            continue;
        }
        taps.push_back(t->startPoint);
        // When this flag is set, tapped records stay in the list until their touch ends or is
        // cancelled.
        if (!m_checkIfHitTouchDoesNotRemovesTouches) {
            m_touchesArray.erase(m_touchesArray.begin() + std::ptrdiff_t(i));
        }
    }
    for (const QPointF& p : taps) {
        processTouchWithPoint(p);
    }
}

// Records flagged for removal are skipped. If a touch id is reused before cleanup, it matches the
// live record instead of the dead one.
TouchS* EchopalViewController::getTouchByUITouch(int touch)
{
    for (const auto& t : m_touchesArray) {
        if (t->origTouch == touch && !t->removeFlag) {
            return t.get();
        }
    }
    return nullptr;
}

void EchopalViewController::doTouchesCleanup()
{
    for (auto i = m_touchesArray.size(); i-- > 0;) {
        if (m_touchesArray[i]->removeFlag) {
            m_touchesArray.erase(m_touchesArray.begin() + std::ptrdiff_t(i));
        }
    }
}

void EchopalViewController::touchesMoved(const std::vector<platform::Touch>& touches, QWidget* view)
{
    // Only moves over the animated view or the banner slot are tracked. Moves over other views are
    // ignored, with no cleanup.
    if (view != m_myAnimatedView && view != m_adParentView) {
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
        // The threshold is a squared distance of 25, which is 5 points. For example, an offset of
        // (3, 4) gives 25 and is still a tap, while (4, 4) gives 32 and counts as moved. The float
        // is truncated to int.
        const int d = int(pointDistanceSquared(point, record->startPoint));
        if (d > 25) {
            record->didMove = true;
            // didMove is still set during a playing replay, but the character hook is not called.
            // A replay that has moved therefore never becomes a tap.
            const bool replayPlays = m_recAnimation && !m_recAnimation->animationPaused();
            if (!replayPlays) {
                touchesInCharacterMoved(id, record, point);
            }
        }
    }
    doTouchesCleanup();
}

void EchopalViewController::touchesEnded(const std::vector<platform::Touch>& touches, QWidget* view)
{
    for (const auto& [id, point] : touches) {
        TouchS* record = getTouchByUITouch(id);
        if (view == m_myAnimatedView || view == m_adParentView) {
            if (view == m_adParentView) {
                // The banner frame is reset before the record lookup, so this also happens for ids
                // with no record.
                services().resetBannerFrame();
            }
            if (!record) {
                continue;
            }
            // An unmoved touch becomes a tap at its end point.
            if (!record->didMove) {
                processTouch({id, point});
            } else {
                touchesInCharacterEndedAfterMoved(id, record, point);
            }
            // The hook may have paused the stage and emptied the list.
            if (TouchS* again = getTouchByUITouch(id)) {
                again->removeFlag = true;
            }
        } else {
            // An end over the about view closes it. Any record for that touch is only marked, and
            // no tap is processed.
            if (m_chrome->isAboutView(view)) {
                closeAbout();
            }
            if (record) {
                record->removeFlag = true;
            }
        }
    }
    // Flagged records are erased once per call, after all touches have been handled.
    doTouchesCleanup();
}

void EchopalViewController::touchesCancelled(const std::vector<int>& touches)
{
    for (int id : touches) {
        if (TouchS* record = getTouchByUITouch(id)) {
            record->removeFlag = true;
        }
    }
    doTouchesCleanup();
}

void EchopalViewController::processTouch(const platform::Touch& touch)
{
    processTouchWithPoint(touch.location);
}

void EchopalViewController::processTouchWithPoint(QPointF point)
{
    processCharacterTouchWithPoint(point);
}

// Successive calls alternate. One call plays the animation and arms the reset. The next call only
// moves the start point to the current position and disarms the reset. A null touch does nothing.
void EchopalViewController::playAnimtionWithTouchS(const AnimationPtr& animation, TouchS* touch,
                                                   QPointF currentPos)
{
    if (!touch) {
        return;
    }
    if (touch->resetStartPositionOnMove) {
        touch->startPoint = currentPos;
        touch->resetStartPositionOnMove = false;
        return;
    }
    playAnimation(animation);
    touch->resetStartPositionOnMove = true;
}

float EchopalViewController::pointDistanceSquared(QPointF a, QPointF b)
{
    // The differences are computed in float, so very large coordinates lose precision.
    const float dx = float(a.x() - b.x());
    const float dy = float(a.y() - b.y());
    return dx * dx + dy * dy;
}

float EchopalViewController::touchDistanceSquared(const platform::Touch& a, const platform::Touch& b)
{
    return pointDistanceSquared(a.location, b.location);
}

bool EchopalViewController::isTouchInView(const QWidget* view, QPointF point)
{
    if (!view) {
        return false;
    }
    // geometry() is in the parent's coordinates, so the point must be in the same space. The edges
    // count as inside. For example, with the frame (10, 10, 100, 50), x = 110 is inside.
    const QRectF frame = view->geometry();
    return point.x() >= frame.left() && point.x() <= frame.left() + frame.width() &&
           point.y() >= frame.top() && point.y() <= frame.top() + frame.height();
}
