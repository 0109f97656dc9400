// The keyboard focus on buttons: Tab marks the button it reaches where a person sees it, only
// buttons on the screen on top are reached, and Space and Return press the marked one.

#include "platform/ui/application.h"
#include "platform/ui/dialogkeys.h"
#include "platform/ui/imagebutton.h"
#include "platform/ui/keyboardfocus.h"
#include "platform/ui/stagewindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

class KeyboardFocusTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        window.resize(400, 300);
        window.setAutoFillBackground(true);
        window.setPalette(QPalette(QColor(120, 120, 120)));
        platform::Application::shared().setKeyWindow(&window);
        platform::DialogKeys::install();
    }
    void TearDown() override { platform::Application::shared().setKeyWindow(nullptr); }

    // Keys and the focus go to the active window.
    static void showActive(QWidget* w)
    {
        w->show();
        w->activateWindow();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), w);
        // A window made active gives its first field the focus: the tests start from none.
        if (QWidget* focused = QApplication::focusWidget(); focused && focused != w) {
            focused->clearFocus();
        }
    }
    // As the window system delivers a key to `window`: to the widget with the focus in it.
    static void key(QWidget* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        for (auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QWidget* focused = QApplication::focusWidget();
            QKeyEvent event(type, key, modifiers, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
            QApplication::sendEvent(focused && focused->window() == window ? focused : window, &event);
        }
        QApplication::processEvents();
    }
    // A picture button and a push button, as the stage and the forms have them.
    static QAbstractButton* makeButton(int kind, QWidget* parent, QRect at)
    {
        QAbstractButton* button = nullptr;
        if (kind == 0) {
            auto* picture = new platform::ImageButton(parent);
            QImage image(at.size(), QImage::Format_ARGB32);
            image.fill(QColor(40, 160, 220));
            picture->setImage(image);
            button = picture;
        } else {
            button = new QPushButton(QStringLiteral("Save"), parent);
        }
        button->setGeometry(at);
        button->show();
        return button;
    }
    // The pixels along the inside edge of `button` in a grab of `shot` that differ from `before`.
    static int changedAlongTheEdge(const QImage& before, const QImage& shot, QRect button)
    {
        int changed = 0;
        for (int i = 0; i < button.width(); ++i) {
            for (int inset : {1, 3}) {
                const QPoint top(button.left() + i, button.top() + inset);
                const QPoint bottom(button.left() + i, button.bottom() - inset);
                changed += before.pixel(top) != shot.pixel(top);
                changed += before.pixel(bottom) != shot.pixel(bottom);
            }
        }
        return changed;
    }

    QWidget window;
};

} // namespace

// The button Tab reaches paints a mark along its edge that the other does not, and loses it
// when the focus moves on; Space and Return press it.
TEST_F(KeyboardFocusTest, TheFocusedButtonIsMarkedAndSpaceOrReturnPressesIt)
{
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind == 0 ? "picture button" : "push button");
        QWidget screen(&window);
        screen.setGeometry(0, 0, 200, 300); // does not cover the window: no screen on top
        const QRect firstAt(20, 20, 120, 60);
        const QRect secondAt(20, 120, 120, 60);
        QAbstractButton* first = makeButton(kind, &screen, firstAt);
        QAbstractButton* second = makeButton(kind, &screen, secondAt);
        int firstPresses = 0;
        int secondPresses = 0;
        QObject::connect(first, &QAbstractButton::clicked, [&] { ++firstPresses; });
        QObject::connect(second, &QAbstractButton::clicked, [&] { ++secondPresses; });
        showActive(&window);
        screen.show();
        QApplication::processEvents();
        const QImage unfocused = window.grab().toImage();

        key(&window, Qt::Key_Tab);
        ASSERT_TRUE(first->hasFocus());
        const QImage marked = window.grab().toImage();
        EXPECT_GT(changedAlongTheEdge(unfocused, marked, firstAt), firstAt.width());
        EXPECT_EQ(changedAlongTheEdge(unfocused, marked, secondAt), 0);

        key(&window, Qt::Key_Space);
        EXPECT_EQ(firstPresses, 1);
        key(&window, Qt::Key_Return);
        EXPECT_EQ(firstPresses, 2);

        key(&window, Qt::Key_Tab);
        ASSERT_TRUE(second->hasFocus());
        const QImage moved = window.grab().toImage();
        EXPECT_EQ(changedAlongTheEdge(unfocused, moved, firstAt), 0);
        EXPECT_GT(changedAlongTheEdge(unfocused, moved, secondAt), secondAt.width());
        key(&window, Qt::Key_Enter);
        EXPECT_EQ(secondPresses, 1);
        key(&window, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_TRUE(first->hasFocus());
        EXPECT_EQ(firstPresses, 2);
    }
}

// With a screen over the stage, Tab goes among the screen's buttons only, and a stage button
// that had the focus before the screen came up is pressed neither by Space nor by Return.
TEST_F(KeyboardFocusTest, TabStaysOnTheScreenOnTop)
{
    auto* stageButton = makeButton(0, &window, QRect(20, 20, 80, 80));
    int stagePresses = 0;
    QObject::connect(stageButton, &QAbstractButton::clicked, [&] { ++stagePresses; });
    showActive(&window);
    key(&window, Qt::Key_Tab);
    ASSERT_TRUE(stageButton->hasFocus());

    auto* screen = new QWidget(&window);
    screen->setGeometry(window.rect());
    auto* close = makeButton(1, screen, QRect(150, 20, 100, 40));
    auto* save = makeButton(1, screen, QRect(150, 80, 100, 40));
    screen->show();
    QApplication::processEvents();
    key(&window, Qt::Key_Space);
    key(&window, Qt::Key_Return);
    EXPECT_EQ(stagePresses, 0);

    QList<QWidget*> reached;
    for (int i = 0; i < 4; ++i) {
        key(&window, Qt::Key_Tab);
        reached << QApplication::focusWidget();
    }
    EXPECT_EQ(reached, (QList<QWidget*>{close, save, close, save}));
    delete screen;
}

// In the program's window the stage is drawn scaled: Tab reaches its buttons there too, the
// mark shows in what the window draws, and Space presses the button.
TEST_F(KeyboardFocusTest, TheMarkShowsOnTheStageInItsWindow)
{
    QWidget stage;
    stage.setFixedSize(1024, 768);
    stage.setAutoFillBackground(true);
    stage.setPalette(QPalette(QColor(20, 60, 20)));
    auto* button = makeButton(0, &stage, QRect(400, 300, 200, 150));
    int presses = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++presses; });
    platform::Application::shared().setKeyWindow(&stage);
    platform::StageWindow host;
    host.present(&stage);
    host.resize(1280, 960);
    showActive(&host);
    stage.show();
    QApplication::processEvents();
    const QImage before = host.grab().toImage();
    key(&host, Qt::Key_Tab);
    ASSERT_TRUE(button->hasFocus());
    const QImage after = host.grab().toImage();
    const QRect onWindow = QRectF(host.fromStage({400, 300}), host.fromStage({600, 450})).toAlignedRect();
    EXPECT_GT(changedAlongTheEdge(before, after, onWindow.adjusted(2, 2, -2, -2)), onWindow.width());
    key(&host, Qt::Key_Space);
    EXPECT_EQ(presses, 1);
    host.release();
}
