#pragma once

#include "platform/ui/scaledimagecache.h"

#include <QAbstractButton>
#include <QImage>

namespace platform {

// A button drawn as an image (its background image for the normal state), stretched or fitted
// into its frame, with an optional title on top. Pressing dims the picture slightly, in its
// own shape.
class ImageButton : public QAbstractButton
{
    Q_OBJECT

  public:
    explicit ImageButton(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    [[nodiscard]] const QImage& image() const { return m_image; }
    void setAspectFit(bool fit);
    void setTitleColor(const QColor& color) { m_titleColor = color; }
    // Device pixels of its pictures scaled so far, for measuring.
    [[nodiscard]] qint64 pixelsScaled() const
    {
        return m_scaled.pixelsScaled() + m_scaledPressed.pixelsScaled();
    }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    [[nodiscard]] const QImage& pressedImage();

    QImage m_image;
    QImage m_drawn; // m_image in a format the painter draws without converting
    QImage m_pressedImage;
    // The pictures at the pixels of the device they were last painted on.
    ScaledImageCache m_scaled;
    ScaledImageCache m_scaledPressed;
    bool m_aspectFit = false;
    QColor m_titleColor = Qt::black;
};

} // namespace platform
