/*
 * Drives a TouchTranslator with mouse and touch events sent straight to a small widget tree and
 * checks the touch calls it makes, which CallLog records as one text line per touch. The fixture
 * builds a 400 x 300 root as the reference view, a watched child at (10, 20) and an unwatched
 * sibling. Each test sends its events, then compares the joined lines against the expected
 * sequence of began, moved, ended and cancelled calls.
 */
#include "platform/ui/touchtranslator.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QRegularExpression>
#include <QTouchEvent>
#include <QWidget>

#include <gtest/gtest.h>

using platform::Touch;
using platform::TouchTranslator;

namespace {

// Writes each touch call as one line: "began 1 (15,27)", "ended 1 (15,27) on child".
class CallLog : public platform::TouchReceiver
{
  public:
    // Began calls carry no view, so their lines never end in " on ...".
    void touchesBegan(const std::vector<Touch>& touches) override { add("began", touches, nullptr); }
    void touchesMoved(const std::vector<Touch>& touches, QWidget* view) override
    {
        add("moved", touches, view);
    }
    void touchesEnded(const std::vector<Touch>& touches, QWidget* view) override
    {
        add("ended", touches, view);
    }
    // Cancellation passes only ids, so each id gets its own line without a location.
    void touchesCancelled(const std::vector<int>& touches) override
    {
        for (int id : touches) {
            lines << QStringLiteral("cancelled %1").arg(id);
        }
    }
    QStringList lines;

  private:
    void add(const char* what, const std::vector<Touch>& touches, QWidget* view)
    {
        for (const Touch& t : touches) {
            // QString::arg(double) prints in its shortest form, so a whole value such as 15.0
            // appears as "15".
            QString line = QStringLiteral("%1 %2 (%3,%4)")
                               .arg(QLatin1String(what))
                               .arg(t.id)
                               .arg(t.location.x())
                               .arg(t.location.y());
            if (view) {
                line += QStringLiteral(" on ") + view->objectName();
            }
            lines << line;
        }
    }
};

void mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton)
{
    // A release reports no buttons held, while a press or move reports the given button as held.
    QMouseEvent e(type, at, w->mapToGlobal(at), button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

class TouchTranslatorTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        root.setObjectName("root");
        root.resize(400, 300);
        child = new QWidget(&root);
        child->setObjectName("child");
        child->setGeometry(10, 20, 100, 100);
        child->setAttribute(Qt::WA_AcceptTouchEvents);
        other = new QWidget(&root);
        other->setObjectName("other");
        other->setGeometry(200, 20, 100, 100);
        translator.setReferenceView(&root);
        translator.watch(child);
        // Watching the child twice must still produce only one call per event in the tests below.
        translator.watch(child); // a second watch changes nothing
    }
    CallLog log;
    QWidget root;
    QWidget* child = nullptr;
    QWidget* other = nullptr;
    // Declared after log, so log exists when the translator is built and outlives it, since
    // members are destroyed in reverse order.
    TouchTranslator translator{&log};
};

} // namespace

TEST_F(TouchTranslatorTest, LeftButtonIsOneFingerInTheReferenceViewsPoints)
{
    mouse(child, QEvent::MouseMove, {1, 1}, Qt::NoButton); // hovering is no touch
    mouse(child, QEvent::MouseButtonPress, {5, 7});
    // Child-local (6.4, 7.6) plus the child's offset (10, 20) gives (16.4, 27.6) in root points,
    // which the expected line shows as (16,28).
    mouse(child, QEvent::MouseMove, {6.4, 7.6});
    mouse(child, QEvent::MouseButtonRelease, {8, 9});
    mouse(child, QEvent::MouseButtonRelease, {8, 9}); // a second release has no press
    EXPECT_EQ(log.lines.join(" | ").toStdString(),
              "began 1 (15,27) | moved 1 (16,28) on child | ended 1 (18,29) on child");
}

TEST_F(TouchTranslatorTest, OtherButtonsAndUnwatchedViewsAreNoTouches)
{
    mouse(child, QEvent::MouseButtonPress, {5, 7}, Qt::RightButton);
    mouse(child, QEvent::MouseButtonRelease, {5, 7}, Qt::RightButton);
    mouse(other, QEvent::MouseButtonPress, {5, 7});
    mouse(other, QEvent::MouseButtonRelease, {5, 7});
    EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join('\n').toStdString();
}

// Which finger did what; the points' positions are left out, since an event made here carries
// no view-local positions (the mouse test covers the mapping).
TEST_F(TouchTranslatorTest, ScreenTouchesKeepTheirOwnIdsClearOfTheMouse)
{
    const QPointingDevice* device = QPointingDevice::primaryPointingDevice();
    // The points are given empty positions, so their logged locations carry no meaning and are cut
    // from the lines below.
    auto point = [](int id, QEventPoint::State state) { return QEventPoint(id, state, {}, {}); };
    QTouchEvent begin(QEvent::TouchBegin, device, Qt::NoModifier,
                      {point(0, QEventPoint::Pressed), point(3, QEventPoint::Pressed)});
    QCoreApplication::sendEvent(child, &begin);
    QTouchEvent update(QEvent::TouchUpdate, device, Qt::NoModifier,
                       {point(0, QEventPoint::Updated), point(3, QEventPoint::Released)});
    QCoreApplication::sendEvent(child, &update);
    QTouchEvent cancel(QEvent::TouchCancel, device, Qt::NoModifier, {point(0, QEventPoint::Stationary)});
    QCoreApplication::sendEvent(child, &cancel);
    // The regular expression strips each " (x,y)" group, leaving only the call kind, id and view.
    const QString calls = log.lines.join(" | ").remove(QRegularExpression(R"( \([^)]*\))"));
    // Touch ids 0 and 3 come out as 1000 and 1003, clear of id 1 used for the mouse; the cancel
    // lists only id 0, the finger still down.
    EXPECT_EQ(calls.toStdString(),
              "began 1000 | began 1003 | moved 1000 on child | ended 1003 on child | cancelled 1000");
}
