#pragma once

#include <QWidget>

#include <functional>

class ShareCloseButton;
class ShareLabel;

// A full-panel message with a close cross. Closing it removes it and then runs its action,
// when it has one.
class ShareMessage : public QWidget
{
    Q_OBJECT

  public:
    explicit ShareMessage(QWidget* parent = nullptr);

    void loadViewsWithText(const QString& text, std::function<void()> action = {});
    // What the close cross does.
    void buttonClicked();

    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] ShareCloseButton* closeButton() const { return m_close; }

  private:
    QString m_text;
    std::function<void()> m_action;
    ShareCloseButton* m_close = nullptr;
    bool m_closed = false;
};
