#pragma once

#include <QLabel>

// A label that puts its text at the top (0), the middle (1, and any other value) or the bottom
// (2) of its bounds.
class VerticallyAlignedLabel : public QLabel
{
    Q_OBJECT

  public:
    explicit VerticallyAlignedLabel(QWidget* parent = nullptr);
    [[nodiscard]] int verticalAlignment() const { return m_verticalAlignment; }
    void setVerticalAlignment(int alignment);
    // Where a text of the given height is drawn inside the bounds.
    [[nodiscard]] QRectF textRectForBounds(const QRectF& bounds, qreal textHeight) const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int m_verticalAlignment = 1;
};
