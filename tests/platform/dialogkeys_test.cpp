// The keyboard on alerts and screens: Escape is the cancel button, Return the default one, and
// keys nobody wants go on to the field that has the focus.

#include "platform/ui/alertview.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogkeys.h"
#include "platform/ui/imagebutton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

using platform::AlertView;
using platform::DialogKeys;

namespace {

class DialogKeysTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        window.resize(400, 300);
        window.show();
        window.activateWindow(); // keys and the focus go to the active window
        QApplication::processEvents();
        platform::Application::shared().setKeyWindow(&window);
        DialogKeys::install();
    }
    void TearDown() override
    {
        closeAlerts();
        platform::Application::shared().setKeyWindow(nullptr);
    }
    static void closeAlerts()
    {
        for (AlertView* a : AlertView::visibleAlerts()) {
            a->dismissWithClickedButtonIndex(0);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // As the window system delivers it: to the window, where the program first sees it.
    static bool press(QWidget* to, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(to, &event);
        return event.isAccepted();
    }
    int answer(const QString& cancel, const QStringList& others, int key)
    {
        int answered = -1;
        QPointer<AlertView> alert = new AlertView("Title", "Message", cancel, others,
                                                  [&answered](AlertView*, int index) { answered = index; });
        alert->show();
        press(&window, key);
        const int result = answered;
        // Closed while its handler's variable still exists.
        if (alert && alert->isVisibleAlert()) {
            alert->dismissWithClickedButtonIndex(0);
        }
        return result;
    }

    QWidget window;
};

TEST_F(DialogKeysTest, EscapeIsTheCancelButtonAndReturnTheDefaultOne)
{
    struct Case
    {
        QString cancel;
        QStringList others;
        int key;
        int answer;
    };
    const Case cases[] = {
        {"Cancel", {"Log in"}, Qt::Key_Escape, 0},
        {"Cancel", {"Log in"}, Qt::Key_Return, 1},
        {"Cancel", {"Log in"}, Qt::Key_Enter, 1},
        {"OK", {}, Qt::Key_Escape, 0},
        {"OK", {}, Qt::Key_Return, 0},
        {"No", {"Later", "Yes"}, Qt::Key_Return, 2},
        // Without a cancel button only a lone button is a way out.
        {"", {"Retry", "Quit"}, Qt::Key_Escape, -1},
        {"", {"Retry", "Quit"}, Qt::Key_Return, 1},
        {"", {"Continue"}, Qt::Key_Escape, 0},
        // Other keys leave the alert alone.
        {"Cancel", {"Log in"}, Qt::Key_Space, -1},
        {"Cancel", {"Log in"}, Qt::Key_Q, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1|%2 key %3").arg(c.cancel, c.others.join(',')).arg(c.key).toStdString());
        EXPECT_EQ(answer(c.cancel, c.others, c.key), c.answer);
        closeAlerts();
    }
}

// Two alerts: the keys answer the one on top, then the one below.
TEST_F(DialogKeysTest, TheAlertOnTopAnswersFirst)
{
    QStringList answered;
    auto* lower = new AlertView("", "lower", "OK", {}, [&](AlertView*, int) { answered << "lower"; });
    auto* upper = new AlertView("", "upper", "OK", {}, [&](AlertView*, int) { answered << "upper"; });
    lower->show();
    upper->show();
    press(&window, Qt::Key_Escape);
    press(&window, Qt::Key_Escape);
    EXPECT_EQ(answered, (QStringList{"upper", "lower"}));
    // With nothing left to answer, the key is not taken.
    EXPECT_FALSE(DialogKeys::handle(QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier)));
}

// A screen over the stage closes with Escape through its own close button, the topmost screen
// first; a hidden screen's button and an unmarked button are never pressed.
TEST_F(DialogKeysTest, EscapePressesTheCloseButtonOfTheScreenOnTop)
{
    auto screen = [this](const char* name, QStringList* closed) {
        auto* s = new QWidget(&window);
        s->setGeometry(window.rect());
        auto* close = new platform::ImageButton(s);
        QObject::connect(close, &QAbstractButton::pressed, [closed, name, s] {
            *closed << name;
            s->hide();
        });
        DialogKeys::setCancelButton(close);
        auto* other = new platform::ImageButton(s);
        QObject::connect(other, &QAbstractButton::pressed, [closed] { *closed << "other"; });
        s->show();
        return s;
    };
    QStringList closed;
    QWidget* hidden = screen("hidden", &closed);
    hidden->hide();
    screen("gallery", &closed);
    QWidget* about = screen("about", &closed);
    about->raise();
    press(&window, Qt::Key_Escape);
    EXPECT_EQ(closed, QStringList{"about"});
    // Return is for alerts only: on a screen it is the field's.
    press(&window, Qt::Key_Return);
    EXPECT_EQ(closed, QStringList{"about"});
    press(&window, Qt::Key_Escape);
    EXPECT_EQ(closed, (QStringList{"about", "gallery"}));
    press(&window, Qt::Key_Escape);
    EXPECT_EQ(closed, (QStringList{"about", "gallery"}));
}

// Keys with modifiers, held keys and keys with no alert up reach the focused field untouched.
TEST_F(DialogKeysTest, OtherKeysReachTheFieldWithTheFocus)
{
    auto* field = new QLineEdit(&window);
    int returns = 0;
    QObject::connect(field, &QLineEdit::returnPressed, [&returns] { ++returns; });
    field->show();
    press(field, Qt::Key_Return);
    EXPECT_EQ(returns, 1);

    int answered = -1;
    auto* alert =
        new AlertView("", "held", "OK", {}, [&answered](AlertView*, int index) { answered = index; });
    alert->show();
    QKeyEvent held(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(field, &held);
    press(field, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_EQ(answered, -1);
    press(field, Qt::Key_Escape);
    EXPECT_EQ(answered, 0);
}

// Tab onto an alert's other button and Return presses that one, not the default: the button
// that shows the focus is the one that acts.
TEST_F(DialogKeysTest, ReturnPressesTheAlertButtonThatHasTheFocus)
{
    int answered = -1;
    QPointer<AlertView> alert = new AlertView("Title", "Message", "Cancel", {"OK"},
                                              [&answered](AlertView*, int index) { answered = index; });
    alert->show();
    press(&window, Qt::Key_Tab);
    auto* cancel = alert->findChild<QAbstractButton*>(QStringLiteral("alertButton0"));
    ASSERT_TRUE(cancel);
    ASSERT_TRUE(cancel->hasFocus());
    press(&window, Qt::Key_Return);
    EXPECT_EQ(answered, 0);
}

} // namespace
