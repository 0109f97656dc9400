#pragma once

#include "platform/ui/scaledimagecache.h"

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

    // What is known of a picture: it equals the picture whose cache key is `base` everywhere
    // outside `differsIn` (`base` 0: nothing is known). Frames kept as patches over one
    // picture say so, and a clip's frame may name the frame before it, which spares
    // comparing whole pictures to find what changed.
    struct Likeness
    {
        qint64 base = 0;
        QRect differsIn;
    };

    void setImage(const QImage& image);
    void setImage(const QImage& image, const Likeness& likeness);
    [[nodiscard]] const QImage& image() const { return m_image; }
    void setContentMode(ContentMode mode);
    [[nodiscard]] ContentMode contentMode() const { return m_mode; }
    // How many times an image was set: a frame that failed to load still counts.
    [[nodiscard]] int imageChanges() const { return m_changes; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Where the picture is drawn, in the view's coordinates.
    [[nodiscard]] QRectF targetRect() const;
    // The part of the view that shows the picture's `pixels`.
    [[nodiscard]] QRect toWidget(const QRect& pixels) const;
    void updateOpaque();

    QImage m_image;
    QImage m_drawn; // m_image in a format the painter draws without converting
    Likeness m_likeness;
    ScaledImageCache m_scaled; // m_drawn at the pixels of the device it was last painted on
    ContentMode m_mode = ContentMode::AspectFit;
    int m_changes = 0;
};

} // namespace platform
