// Where the stage driver's finger can reach a view: every reason a person could not touch one,
// the free corner of a half-covered view, and the lists it scrolls first.

#include "touchreach.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Makes a shown, named push button with the given frame; the parent owns it, so it goes with the
// window.
QWidget* child(QWidget* parent, const char* name, QRect frame)
{
    auto* w = new QPushButton(parent);
    w->setObjectName(QLatin1String(name));
    w->setGeometry(frame);
    w->show();
    return w;
}

class TouchReach : public ::testing::Test
{
  protected:
    // The window is 400x300 and the stage fills it; views under test are placed on the stage.
    void SetUp() override
    {
        window.setObjectName("window");
        window.resize(400, 300);
        stage = new QWidget(&window);
        stage->setObjectName("stage");
        stage->setGeometry(window.rect());
        window.show();
    }
    // Expects no point to be found and returns the reason, so a test can compare the whole
    // sentence.
    std::string why(QWidget* view)
    {
        const auto point = touchreach::pointOn(&window, view);
        EXPECT_FALSE(point.has_value());
        return point.errorMessage().toStdString();
    }

    QWidget window;
    QWidget* stage = nullptr;
};

TEST_F(TouchReach, EachReasonAPersonCannotTouchAViewIsNamed)
{
    QWidget* hidden = child(stage, "hidden", {10, 10, 40, 40});
    hidden->hide();
    auto* panel = new QWidget(stage);
    panel->setObjectName("panel");
    panel->setGeometry(60, 10, 100, 100);
    QWidget* inHiddenPanel = child(panel, "inPanel", {0, 0, 40, 40});
    panel->hide();
    QWidget* disabled = child(stage, "disabled", {10, 60, 40, 40});
    disabled->setEnabled(false);
    // x 500 lies past the 400-wide window.
    QWidget* outside = child(stage, "outside", {500, 10, 40, 40});
    auto* clip = new QWidget(stage);
    clip->setObjectName("clip");
    clip->setGeometry(200, 200, 50, 50);
    clip->show();
    // clipped starts at x 60 inside a 50-wide parent, so none of it shows.
    QWidget* clipped = child(clip, "clipped", {60, 0, 20, 20});

    // Reasons name the blocking ancestor by object name, as with panel and clip.
    EXPECT_EQ(why(hidden), "it is not shown");
    EXPECT_EQ(why(inHiddenPanel), "it sits in panel, which is not shown");
    EXPECT_EQ(why(disabled), "it is disabled");
    EXPECT_EQ(why(outside), "it is outside the window");
    EXPECT_EQ(why(clipped), "it is outside what clip shows");
}

TEST_F(TouchReach, AScreenOverTheStageKeepsEveryTouchButAFreeCornerIsFound)
{
    QWidget* button = child(stage, "button", {100, 100, 100, 60});
    QWidget* region = new QWidget(stage);
    region->setObjectName("region");
    region->setGeometry(20, 20, 50, 50);
    region->setAttribute(Qt::WA_TransparentForMouseEvents);
    region->show();
    // Touches go through the region to what lies over or under it on its own screen.
    child(stage, "tracker", {0, 0, 100, 100});
    // region lies wholly under tracker, yet, letting mouse events through, it still gets a point,
    // as does button.
    ASSERT_TRUE(touchreach::pointOn(&window, region).has_value());
    ASSERT_TRUE(touchreach::pointOn(&window, button).has_value());

    // A sticker over the button's middle: the finger lands on a free part of it.
    QWidget* sticker = child(stage, "sticker", {130, 110, 40, 40});
    // With the sticker over 130..170 by 110..150, the point found is on the button but outside the
    // sticker.
    const auto free = touchreach::pointOn(&window, button);
    ASSERT_TRUE(free.has_value());
    EXPECT_TRUE(QRect(100, 100, 100, 60).contains(*free));
    EXPECT_FALSE(QRect(130, 110, 40, 40).contains(*free));
    sticker->hide();

    // A screen presented over the whole window.
    auto* screen = new QWidget(&window);
    screen->setObjectName("MediaPreview");
    screen->setGeometry(window.rect());
    screen->show();
    EXPECT_EQ(why(button), "it is covered by MediaPreview");
    EXPECT_EQ(why(region), "it is covered by MediaPreview");
    // A view on the covering screen itself is still reachable.
    QWidget* onScreen = child(screen, "close", {10, 10, 30, 30});
    EXPECT_TRUE(touchreach::pointOn(&window, onScreen).has_value());
}

TEST_F(TouchReach, ARowOutOfSightIsInAListThatScrollsTowardsIt)
{
    // A 250-high list of 100-high rows: rows 0 and 1 are fully in sight, row 2 only half.
    auto* list = new QScrollArea(stage);
    list->setGeometry(0, 0, 200, 250);
    list->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    QList<QWidget*> cells;
    for (int i = 0; i < 6; ++i) {
        auto* cell = new QPushButton(QStringLiteral("row %1").arg(i));
        cell->setFixedHeight(100);
        rows->addWidget(cell);
        cells << cell;
    }
    list->setWidget(content);
    list->show();
    QCoreApplication::processEvents();

    EXPECT_EQ(touchreach::listHiding(cells[0]), nullptr);
    // Half in sight is not in sight.
    EXPECT_EQ(touchreach::listHiding(cells[2]), list);
    EXPECT_EQ(touchreach::listHiding(cells[5]), list);
    // 1 means scroll towards later rows; after scrolling to the end, row 0 needs -1.
    EXPECT_EQ(touchreach::scrollDirection(list, cells[5]), 1);
    // While the list hides the row, pointOn finds no point for it.
    EXPECT_FALSE(touchreach::pointOn(&window, cells[5]).has_value());

    // Scrolling to the end brings row 5 into full sight and pushes row 0 out.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    EXPECT_EQ(touchreach::listHiding(cells[5]), nullptr);
    const auto reached = touchreach::pointOn(&window, cells[5]);
    EXPECT_TRUE(reached.has_value()) << reached.errorMessage().toStdString();
    EXPECT_EQ(touchreach::listHiding(cells[0]), list);
    EXPECT_EQ(touchreach::scrollDirection(list, cells[0]), -1);
}

} // namespace
