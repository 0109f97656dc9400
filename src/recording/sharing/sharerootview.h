#pragma once

#include <QWidget>

// The share screen's root: it fills the window and keeps the screen's panel in its middle, a
// form sheet over a dimmed stage on a tablet, the whole screen on a phone.
class ShareRootView : public QWidget
{
    Q_OBJECT

  public:
    ShareRootView();

    // Where the share screen's views go: 540 x 620 on a tablet, 480 x 320 on a phone.
    [[nodiscard]] QWidget* panel() const { return m_panel; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QWidget* m_panel = nullptr;
};
