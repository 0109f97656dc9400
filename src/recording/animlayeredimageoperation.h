#pragma once

#include "recording/animlayeredimage.h"

#include <QRunnable>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>

class AnimRecording;

// Renders one frame of the movie export on a worker thread: composes the frame's layers,
// scales and compresses it, and writes its JPEG file. A frame that needs no rendering gets its
// `imgPath` set in advance and is never queued. Each operation writes only its own file and its
// own result.
class AnimLayeredImageOperation : public QRunnable
{
  public:
    // `finished` is called on the worker thread once the frame is done (or has failed).
    AnimLayeredImageOperation(AnimRecording* recording, const AnimLayeredImage* frame, QSize videoSize,
                              int frameNumber, std::function<void()> finished = {});
    // A frame whose picture is already a file.
    explicit AnimLayeredImageOperation(const QString& imagePath);

    void run() override;
    void cancel() { m_cancelled.store(true); }

    [[nodiscard]] bool isExecuting() const { return m_executing.load(); }
    [[nodiscard]] bool isFinished() const { return m_done.load(); }
    // The frame's JPEG file; empty when rendering failed or has not happened yet.
    [[nodiscard]] const QString& imgPath() const { return m_imgPath; }
    [[nodiscard]] const AnimLayeredImage* lImage() const { return m_frame; }
    [[nodiscard]] QSize videoSize() const { return m_videoSize; }
    [[nodiscard]] int frameNumber() const { return m_frameNumber; }

  private:
    AnimRecording* m_recording = nullptr;
    const AnimLayeredImage* m_frame = nullptr;
    QSize m_videoSize;
    int m_frameNumber = 0;
    std::function<void()> m_finished;
    QString m_imgPath;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_executing{false};
    std::atomic<bool> m_done{false};
};
