#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace platform {

// A non-blocking alert drawn over the window: a title, a message and buttons. Showing it never
// waits; the answer arrives through the handler with the button index (the cancel button is 0,
// the others follow in order). Alerts are traced as "alert-shown" and "alert-closed", named
// after their message (their title when there is no message). Buttons carry the object names
// "alertButton0", "alertButton1", ... so scripts can press them.
class AlertView : public QWidget
{
    Q_OBJECT

  public:
    // The card's colours and text sizes (pixels of the stage at each layout).
    static inline const QColor kPanelColor{248, 248, 250};
    static inline const QColor kBorderColor{70, 78, 96};
    static inline const QColor kTextColor{22, 24, 32};
    static inline const QColor kButtonColor{0, 88, 190};
    static inline const QColor kButtonFill{255, 255, 255};
    static inline const QColor kFocusColor{255, 150, 0};
    static inline const QColor kDimColor{0, 0, 0, 110};
    static constexpr int kTabletTitlePixels = 22;
    static constexpr int kTabletTextPixels = 18;
    static constexpr int kPhoneTitlePixels = 15;
    static constexpr int kPhoneTextPixels = 13;
    // The alerts' text at the layout in use: the message, the buttons (bold) and the title. Other
    // panels drawn over the stage take their text from here, so that none reads smaller.
    [[nodiscard]] static QFont textFont(bool bold = false);
    [[nodiscard]] static QFont titleFont();

    using Handler = std::function<void(AlertView* alert, int buttonIndex)>;

    AlertView(const QString& title, const QString& message, const QString& cancelButtonTitle,
              const QStringList& otherButtonTitles = {}, Handler handler = {});

    void setTag(int tag) { m_tag = tag; }
    [[nodiscard]] int tag() const { return m_tag; }
    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] QString message() const { return m_message; }
    [[nodiscard]] QStringList buttonTitles() const { return m_buttons; }
    [[nodiscard]] bool isVisibleAlert() const { return m_shown; }

    // A line of text under the message that a person can select and copy (an address), in a
    // read-only field. Set before show().
    void setCopyableText(const QString& text);
    [[nodiscard]] QString copyableText() const { return m_copyable; }

    // Shows it over the key window (or as its own window when there is none).
    void show();
    void dismissWithClickedButtonIndex(int index);
    // The keyboard's answers: the cancel button (Escape), and the default button, the last one
    // (Return). False when the alert has no such button.
    bool cancel();
    bool accept();

    // Alerts stay above every screen: one presented while an alert is up goes under it.
    static void raiseVisibleAlerts();
    // Alerts on screen, oldest first.
    [[nodiscard]] static QList<AlertView*> visibleAlerts();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    [[nodiscard]] QString traceName() const;
    QString m_title;
    QString m_message;
    QString m_copyable;
    QStringList m_buttons;
    QVBoxLayout* m_box = nullptr;
    Handler m_handler;
    int m_tag = 0;
    bool m_shown = false;
    bool m_answered = false;
    bool m_hasCancel = false;
};

} // namespace platform
