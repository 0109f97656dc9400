#include "platform/ui/application.h"
#include "platform/ui/stagewindow.h"

#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

#include <gtest/gtest.h>

#include <memory>

using platform::StageWindow;

namespace {

// A stage of 1024 x 768 points painted blue, with a red square at (100, 200) that remembers
// where it was pressed.
class Square : public QWidget
{
  public:
    using QWidget::QWidget;
    QList<QPointF> presses;

  protected:
    void mousePressEvent(QMouseEvent* e) override { presses << e->position(); }
};

struct Stage
{
    Stage()
    {
        widget = std::make_unique<QWidget>();
        widget->setFixedSize(1024, 768);
        widget->setAutoFillBackground(true);
        widget->setPalette(QPalette(Qt::blue));
        square = new Square(widget.get());
        square->setGeometry(100, 200, 50, 50);
        square->setAutoFillBackground(true);
        square->setPalette(QPalette(Qt::red));
    }
    std::unique_ptr<QWidget> widget;
    Square* square = nullptr;
};

void click(StageWindow& window, QPointF at)
{
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, at, window.viewport()->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window.viewport(), &e);
    }
}

} // namespace

// Whatever the window's shape, the whole stage shows, as large as fits, centred, with black
// bars on the sides that are left over; a click lands on the view drawn under it, at the stage
// point it covers.
TEST(StageWindow, ScalesTheStageKeepingItsShapeAndMapsClicksBack)
{
    struct Case
    {
        QSize window;
        double scale;
        QPointF origin; // where the stage's top-left corner lands
    };
    const Case cases[] = {
        {{1366, 768}, 1.0, {171, 0}},  {{800, 600}, 800.0 / 1024, {0, 0}}, {{2048, 768}, 1.0, {512, 0}},
        {{1024, 1536}, 1.0, {0, 384}}, {{512, 600}, 0.5, {0, 108}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.width() << "x" << c.window.height());
        Stage stage;
        StageWindow window;
        window.present(stage.widget.get());
        stage.widget->show();
        window.resize(c.window);
        window.show();
        QApplication::processEvents();
        ASSERT_EQ(window.viewport()->size(), c.window);
        EXPECT_NEAR(window.scale(), c.scale, 1e-3);
        const QPointF origin = window.fromStage({0, 0});
        EXPECT_NEAR(origin.x(), c.origin.x(), 1.0);
        EXPECT_NEAR(origin.y(), c.origin.y(), 1.0);

        const QImage shot = window.grab().toImage();
        const QPointF centre = window.fromStage({512, 100});
        EXPECT_EQ(QColor(shot.pixel(centre.toPoint())), QColor(Qt::blue));
        if (c.origin.x() > 2) {
            EXPECT_EQ(QColor(shot.pixel(1, c.window.height() / 2)), QColor(Qt::black));
            EXPECT_EQ(QColor(shot.pixel(c.window.width() - 2, c.window.height() / 2)), QColor(Qt::black));
        }
        if (c.origin.y() > 2) {
            EXPECT_EQ(QColor(shot.pixel(c.window.width() / 2, 1)), QColor(Qt::black));
        }
        const QPointF onSquare = window.fromStage({110, 240});
        EXPECT_EQ(QColor(shot.pixel(onSquare.toPoint())), QColor(Qt::red));

        click(window, onSquare);
        ASSERT_EQ(stage.square->presses.size(), 1);
        EXPECT_NEAR(stage.square->presses[0].x(), 10, 2.0);
        EXPECT_NEAR(stage.square->presses[0].y(), 40, 2.0);
        // The bars are no part of the stage.
        if (c.origin.x() > 2) {
            click(window, {1, c.window.height() / 2.0});
            EXPECT_EQ(stage.square->presses.size(), 1);
        }
    }
}

// The program fills its stage after handing it to the window and shows it when ready: what it
// put in in between must show with it.
TEST(StageWindow, AStageFilledAfterItIsPresentedShowsWhatItHolds)
{
    QWidget stage;
    stage.setFixedSize(1024, 768);
    StageWindow window;
    window.present(&stage);
    window.resize(1024, 768);
    window.show();
    auto* late = new QWidget;
    late->setParent(&stage);
    late->setGeometry(0, 0, 1024, 768);
    late->setAutoFillBackground(true);
    late->setPalette(QPalette(Qt::green));
    stage.show();
    QApplication::processEvents();
    EXPECT_TRUE(late->isVisible());
    EXPECT_EQ(QColor(window.grab().toImage().pixel(512, 384)), QColor(Qt::green));
    window.release();
}

TEST(StageWindow, F11TogglesFullScreenWhereTheStageScalesTheSameWay)
{
    Stage stage;
    StageWindow window;
    window.present(stage.widget.get());
    stage.widget->show();
    window.show();
    QApplication::processEvents();
    QKeyEvent f11(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier);
    QApplication::sendEvent(&window, &f11);
    QApplication::processEvents();
    ASSERT_TRUE(window.isFullScreen());
    const QSize screen = window.screen()->geometry().size();
    EXPECT_EQ(window.size(), screen);
    const double scale = std::min(screen.width() / 1024.0, screen.height() / 768.0);
    EXPECT_NEAR(window.scale(), scale, 1e-3);
    const QPointF origin = window.fromStage({0, 0});
    EXPECT_NEAR(origin.x(), (screen.width() - 1024 * scale) / 2, 1.0);
    EXPECT_NEAR(origin.y(), (screen.height() - 768 * scale) / 2, 1.0);
    QApplication::sendEvent(&window, &f11);
    QApplication::processEvents();
    EXPECT_FALSE(window.isFullScreen());
}

TEST(StageWindow, CtrlQClosesTheWindowAndTheStageStaysWithItsOwner)
{
    Stage stage;
    {
        StageWindow window;
        window.present(stage.widget.get());
        window.show();
        QKeyEvent q(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier, QStringLiteral("q"));
        QApplication::sendEvent(&window, &q);
        EXPECT_FALSE(window.isVisible());
    }
    // The window is gone; the stage was not taken with it.
    EXPECT_EQ(stage.square->parentWidget(), stage.widget.get());
    EXPECT_EQ(stage.widget->size(), QSize(1024, 768));
}

TEST(StageWindow, OpensAtASizeThatFitsTheAvailableArea)
{
    struct Case
    {
        QSize stage;
        QRect available;
        QSize expected;
    };
    const Case cases[] = {
        {{1024, 768}, {0, 0, 1920, 1050}, {1336, 1002}}, // room to spare: scaled up to fit
        {{1024, 768}, {0, 0, 1366, 740}, {923, 692}},    // a laptop screen: scaled down to fit
        {{480, 320}, {0, 0, 1366, 740}, {1038, 692}},    // a phone stage fills the screen too
        {{1024, 768}, {0, 27, 800, 573}, {700, 525}},    // with a panel: the height decides
    };
    for (const Case& c : cases) {
        const QSize size = StageWindow::initialSize(c.stage, c.available);
        EXPECT_EQ(size, c.expected) << c.available.width() << "x" << c.available.height();
        // Aspect kept to the pixel.
        EXPECT_NEAR(double(size.width()) / size.height(), double(c.stage.width()) / c.stage.height(), 0.005);
    }
}

// The stage's rectangle shows what the stage paints there, its own background included, and
// the background colour where it leaves it see-through or is hidden; the bars are black. Each
// look follows one that painted the rectangle otherwise, so a part left unpainted would show.
TEST(StageWindow, UnderTheStageTheBackgroundShowsOnlyWhereTheStageLeavesIt)
{
    QWidget stage;
    stage.setFixedSize(1024, 768);
    stage.setAutoFillBackground(true);
    stage.setPalette(QPalette(Qt::green));
    StageWindow window;
    window.present(&stage);
    window.resize(1200, 768); // bars of 88 pixels either side
    window.show();
    stage.show();
    // What the window shows, read from its backing store: a grab would paint afresh on a
    // blank picture, where a part left unpainted looks black.
    auto look = [&](QPoint at) {
        // The scene tells the view of a change through queued calls: a few rounds of events.
        for (int round = 0; round < 5; ++round) {
            QApplication::processEvents();
        }
        QPaintDevice* shown = window.backingStore() ? window.backingStore()->paintDevice() : nullptr;
        EXPECT_TRUE(shown && shown->devType() == QInternal::Image);
        return shown && shown->devType() == QInternal::Image ? QColor(static_cast<QImage*>(shown)->pixel(at))
                                                             : QColor();
    };
    const QPoint inside(600, 384);
    const QPoint bar(40, 384);
    EXPECT_EQ(look(inside), QColor(Qt::green));
    EXPECT_EQ(look(bar), QColor(Qt::black));

    // A stage that does not fill its background still paints its window colour.
    stage.setAutoFillBackground(false);
    stage.setPalette(QPalette(Qt::yellow));
    stage.update();
    EXPECT_EQ(look(inside), stage.palette().color(QPalette::Window));

    stage.setAttribute(Qt::WA_NoSystemBackground);
    stage.update();
    EXPECT_EQ(look(inside), QColor(Qt::black));

    stage.setAttribute(Qt::WA_NoSystemBackground, false);
    stage.update();
    EXPECT_EQ(look(inside), QColor(Qt::yellow));
    stage.hide();
    EXPECT_EQ(look(inside), QColor(Qt::black));
    EXPECT_EQ(look(bar), QColor(Qt::black));
    window.release();
}
