#pragma once

#include <QWidget>

namespace platform {
class ImageButton;
}

// The gallery's three stacked tab buttons: Top, New and My. Pressing one selects it and reports
// a value change, also when it was selected already.
class KsxMediaSegmentedControl : public QWidget
{
    Q_OBJECT

  public:
    KsxMediaSegmentedControl(QPoint origin, bool isIpad, QWidget* parent = nullptr);

    void selectButton(int index);
    void setSelectedIndex(int index);
    [[nodiscard]] int selectedSegmentIndex() const { return m_selectedSegmentIndex; }
    [[nodiscard]] platform::ImageButton* button(int index) const;

  signals:
    void valueChanged();

  private:
    void setButtonSelected(int index, bool selected);

    bool m_isIpad;
    int m_selectedSegmentIndex = -1;
    platform::ImageButton* m_buttons[3] = {};
};
