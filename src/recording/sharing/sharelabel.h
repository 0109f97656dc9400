#pragma once

#include <QLabel>

// White bold text with a soft black shadow, shrinking to fit its width.
class ShareLabel : public QLabel
{
    Q_OBJECT

  public:
    explicit ShareLabel(const QRect& frame, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};
