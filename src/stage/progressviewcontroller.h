#pragma once

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QWidget>

// The overlay that covers the stage while the user's video is cut: black at 70 %, a line of
// text and a bar. The bar's 100 % stands for `frames`, twice the transcoder's frame count, since
// the frames are first written and then brought to size. Main thread only.
class ProgressViewController : public QWidget
{
    Q_OBJECT

  public:
    ProgressViewController(int frames, QWidget* parent);

    // The transcoder's frame count; a count that is not positive changes nothing.
    void updateFrameCount(int count);
    void updateProgress(int value);

    [[nodiscard]] int frames() const { return m_frames; }
    // The bar's position, 0 to 1.
    [[nodiscard]] double progress() const;
    [[nodiscard]] QLabel* label() const { return m_label; }
    [[nodiscard]] QProgressBar* progressView() const { return m_progressView; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int m_frames;
    QPointer<QLabel> m_label;
    QPointer<QProgressBar> m_progressView;
};
