#pragma once

#include <QAbstractButton>
#include <QImage>

namespace platform {

// A button drawn as an image (its background image for the normal state), stretched or fitted
// into its frame, with an optional title on top. Pressing dims it slightly.
class ImageButton : public QAbstractButton
{
  public:
    explicit ImageButton(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    [[nodiscard]] const QImage& image() const { return m_image; }
    void setAspectFit(bool fit);
    void setTitleColor(const QColor& color) { m_titleColor = color; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage m_image;
    bool m_aspectFit = false;
    QColor m_titleColor = Qt::black;
};

} // namespace platform
