#pragma once

#include <QWidget>

namespace platform {

// The mark of the keyboard focus: a ring along the inside edge of the button it lies over, dark
// outside and bright inside so that it shows on any picture. It takes no clicks.
class FocusMark : public QWidget
{
    Q_OBJECT

  public:
    explicit FocusMark(QWidget* parent = nullptr);

    // The width of each of the ring's two lines, in the button's own units.
    static constexpr int kLine = 2;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace platform
