#pragma once

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QWidget;

namespace platform {

class FocusMark;

// The keyboard focus as a desktop user expects to see it: the button that Space (and Return)
// would press carries a mark drawn over its edge, whatever it looks like, and Tab moves only
// among what the screen on top shows (an alert, a screen over the stage, or the stage itself),
// never to a button hidden under it. Nothing else has to know about it.
class KeyboardFocus : public QObject
{
    Q_OBJECT

  public:
    // Starts watching the program's focus and keys (once; later calls do nothing).
    static void install();
    // The button with the keyboard focus in the key window, when it is on the screen on top
    // and may be pressed; none otherwise.
    [[nodiscard]] static QAbstractButton* focusedButton();
    // What the user sees on top in `root`: the last of its shown children that covers it
    // whole (an alert, a screen), or `root` itself.
    [[nodiscard]] static QWidget* topLayer(QWidget* root);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void showMarkOn(QAbstractButton* button);
    void hideMark();
    // Moves the focus to the next (or previous) widget Tab reaches on the screen on top.
    bool tab(QWidget* root, bool forward);

    QPointer<FocusMark> m_mark;
};

} // namespace platform
