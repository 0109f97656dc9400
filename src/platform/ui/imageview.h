#pragma once

#include <QImage>
#include <QWidget>

namespace platform {

// A view that shows one image, scaled into its bounds (aspect-fit by default, as the stage's
// character view is, or stretched to fill).
class ImageView : public QWidget
{
    Q_OBJECT

  public:
    enum class ContentMode { AspectFit, ScaleToFill };

    explicit ImageView(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    [[nodiscard]] const QImage& image() const { return m_image; }
    void setContentMode(ContentMode mode);
    [[nodiscard]] ContentMode contentMode() const { return m_mode; }
    // How many times an image was set: a frame that failed to load still counts.
    [[nodiscard]] int imageChanges() const { return m_changes; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // Where the picture is drawn, in the view's coordinates.
    [[nodiscard]] QRectF targetRect() const;
    // The part of the view that shows the picture's `pixels`.
    [[nodiscard]] QRect toWidget(const QRect& pixels) const;

    QImage m_image;
    QImage m_drawn; // m_image in a format the painter draws without converting
    ContentMode m_mode = ContentMode::AspectFit;
    int m_changes = 0;
};

} // namespace platform
