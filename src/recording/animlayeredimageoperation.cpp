/*
 * Runs one export frame's rendering as a thread-pool task, or stands for a frame whose file
 * already exists.
 */
#include "recording/animlayeredimageoperation.h"

#include "recording/animrecording.h"

AnimLayeredImageOperation::AnimLayeredImageOperation(AnimRecording* recording, const AnimLayeredImage* frame,
                                                     QSize videoSize, int frameNumber,
                                                     std::function<void()> finished)
    : m_recording(recording), m_frame(frame), m_videoSize(videoSize), m_frameNumber(frameNumber),
      m_finished(std::move(finished))
{
    // The pool must not delete the operation; its owner reads imgPath after it runs.
    setAutoDelete(false);
}

AnimLayeredImageOperation::AnimLayeredImageOperation(const QString& imagePath) : m_imgPath(imagePath)
{
    setAutoDelete(false);
    // Marked done at once, so run returns immediately and the given path is kept.
    m_done.store(true);
}

void AnimLayeredImageOperation::run()
{
    // A cancelled operation neither renders nor calls `finished`, and isFinished stays false.
    if (m_cancelled.load() || m_done.load()) {
        return;
    }
    m_executing.store(true);
    if (m_recording && m_frame) {
        // An empty path from the recording means the frame failed.
        m_imgPath = m_recording->getJpgDataForLayeredImage(*m_frame, m_videoSize, m_frameNumber, nullptr);
    }
    m_executing.store(false);
    // Done is set before the callback, so `finished` already sees isFinished true.
    m_done.store(true);
    if (m_finished) {
        m_finished();
    }
}
