#pragma once

#include <QImage>
#include <QWidget>

namespace platform {
class ImageView;
}

// A progress bar made of pictures: a frame over a fill that slides in from the left, cut to
// the bar's window by a mask picture.
class KsxProgressBar : public QWidget
{
    Q_OBJECT

  public:
    explicit KsxProgressBar(const QRect& frame, QWidget* parent = nullptr);

    // Shows progress p; anything outside 0...1 is ignored.
    void setProgress(double p);
    // The progress last shown.
    [[nodiscard]] double progress() const { return m_progressValue; }

    [[nodiscard]] platform::ImageView* layerBackground() const { return m_layerBackground; }
    [[nodiscard]] platform::ImageView* layerProgress() const { return m_layerProgress; }
    [[nodiscard]] bool isIpad() const { return m_isIpad; }

    // The picture with the mask applied: dark mask pixels let the picture through, light ones
    // hide it. A mask of another size is scaled to the picture.
    [[nodiscard]] static QImage maskImage(const QImage& image, const QImage& mask);

  private:
    platform::ImageView* m_layerBackground = nullptr;
    platform::ImageView* m_layerProgress = nullptr;
    bool m_isIpad = false;
    double m_progressValue = 0;
    QImage m_fill;
    QImage m_mask;
};
