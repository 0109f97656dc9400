// The recording's export operations: its export job does the work.

#include "recording/animrecording.h"

#include "recording/recordingexportjob.h"

// Forwards to the export job in m_export, which this and every forwarder below dereference without
// a null check. The job's result, success or a failure with its message, is passed back unchanged.
platform::Result<> AnimRecording::writeFilesForVideoEncoding(AnimRecordingDelegate* delegate)
{
    return m_export->writeFilesForVideoEncoding(delegate);
}

QString AnimRecording::videoRecordingPath() const
{
    return m_export->videoRecordingPath();
}

// Static, so it needs no recording and goes straight to the job type's static helper. The same
// holds for layersPathAR and deleteLayersDir.
QString AnimRecording::documentsPathAR(const QString& name)
{
    return RecordingExportJob::documentsPathAR(name);
}

QString AnimRecording::layersPathAR(const QString& name)
{
    return RecordingExportJob::layersPathAR(name);
}

void AnimRecording::deleteFilesForVideoEncoding()
{
    m_export->deleteFilesForVideoEncoding();
}

void AnimRecording::deleteLayersDir()
{
    RecordingExportJob::deleteLayersDir();
}

bool AnimRecording::isVideoProcessed() const
{
    return m_export->isVideoProcessed();
}

void AnimRecording::setIsVideoProcessed(bool value)
{
    m_export->setIsVideoProcessed(value);
}

QString AnimRecording::processedVideoPath() const
{
    return m_export->processedVideoPath();
}

void AnimRecording::setProcessedVideoPath(const QString& path)
{
    m_export->setProcessedVideoPath(path);
}

AnimRecordingDelegate* AnimRecording::delegate() const
{
    return m_export->delegate();
}

void AnimRecording::setDelegate(AnimRecordingDelegate* delegate)
{
    m_export->setDelegate(delegate);
}

QString AnimRecording::getJpgDataForLayeredImage(const AnimLayeredImage& frame, QSize size, int frameNumber,
                                                 QByteArray* out)
{
    return m_export->getJpgDataForLayeredImage(frame, size, frameNumber, out);
}

// Unlike the other forwarders, this one reaches through the job's frames() object. It adds the
// recording's own pixelsPerPoint, the ratio between the pictures' pixels and the stage points in
// which overlay places and boxes are recorded.
QImage AnimRecording::mergeLayers(const AnimLayeredImage& frame)
{
    return m_export->frames().mergeLayers(frame, m_pixelsPerPoint);
}

QByteArray AnimRecording::resizeAndRecompressImageFrame(const QImage& image, QSize size) const
{
    return m_export->resizeAndRecompressImageFrame(image, size);
}

bool AnimRecording::writeFilesForVideoEncodingFFMPEG()
{
    return m_export->writeFilesForVideoEncodingFFMPEG();
}

bool AnimRecording::writeSoundToWAVFileMono(const QString& path) const
{
    return m_export->writeSoundToWAVFileMono(path);
}

// framesDone goes to the job unchanged.
void AnimRecording::updateProgress(int framesDone)
{
    m_export->updateProgress(framesDone);
}

bool AnimRecording::isFFmpegVideo() const
{
    return m_export->isFFmpegVideo();
}

void AnimRecording::setIsFFmpegVideo(bool value)
{
    m_export->setIsFFmpegVideo(value);
}
