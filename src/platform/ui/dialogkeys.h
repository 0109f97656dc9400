#pragma once

#include <QObject>

class QAbstractButton;
class QKeyEvent;

namespace platform {

// The keyboard's part in alerts and screens over the stage, as a desktop user expects it:
// Escape answers the alert on top with its cancel button, or, with no alert up, presses the
// cancel or close button of the screen on top; Return and Enter press the button that has the
// keyboard focus, or else answer the alert on top with its default button. Screens mark their
// cancel button; nothing else has to know about keys.
class DialogKeys : public QObject
{
    Q_OBJECT

  public:
    // Starts listening to the keys of every window of the program (once; later calls do nothing).
    static void install();
    // Marks `button` as what Escape presses while its screen is the one on top.
    static void setCancelButton(QAbstractButton* button);
    // Acts on a key; false when the key means nothing to the alerts and screens shown.
    static bool handle(const QKeyEvent& event);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace platform
