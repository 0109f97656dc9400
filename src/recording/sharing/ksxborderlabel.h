#pragma once

#include <QLabel>

// A heading: large white bold text with a thick blue-grey outline.
class KsxBorderLabel : public QLabel
{
    Q_OBJECT

  public:
    explicit KsxBorderLabel(const QRect& frame, QWidget* parent = nullptr);

    static inline const QColor kOutline = QColor::fromRgbF(0.568f, 0.647f, 0.717f, 1.0f);
    static constexpr double kOutlineWidth = 5;

    // The font the heading is drawn in: the label's own, made smaller until the text with its
    // outline fits the label's rectangle.
    [[nodiscard]] QFont drawnFont() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
};
