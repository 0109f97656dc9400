#pragma once

#include <QLabel>

// White bold text with a soft black shadow, shrinking to fit its width.
class ShareLabel : public QLabel
{
    Q_OBJECT

  public:
    explicit ShareLabel(const QRect& frame, QWidget* parent = nullptr);

    // The font the text is drawn in: the label's own, made smaller until the text fits the
    // label's rectangle (in lines when it wraps).
    [[nodiscard]] QFont drawnFont() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
};
