#pragma once

#include "platform/foundation/result.h"
#include "recording/animrecordingdelegate.h"
#include "recording/movieframecomposer.h"

#include <QSize>
#include <QString>

#include <atomic>
#include <mutex>
#include <vector>

class AnimRecording;

// The movie export of a recording: a stopped show becomes one movie file in Caches/"ksxarc",
// made once per recording: an MP4 through the in-process transcoder where an AAC encoder exists,
// else a Motion JPEG AVI written here. The recording only records; this reads its frame list and
// soundtrack once it has stopped (a stopped recording accepts nothing, so they stay still).
//
// Threads: writeFilesForVideoEncoding runs on the caller's (background) thread and returns when
// done; the MP4's pictures are composed on a group of worker threads and its soundtrack written
// on another meanwhile; progress reaches the delegate on the main thread without the export ever
// waiting for it. The flags and the movie's path may be read from any thread.
class RecordingExportJob
{
  public:
    explicit RecordingExportJob(const AnimRecording& recording);
    RecordingExportJob(const RecordingExportJob&) = delete;
    RecordingExportJob& operator=(const RecordingExportJob&) = delete;

    // The export. Each of its files takes its name only once whole, so a killed export leaves
    // no half file under a final name; a failure leaves none of its files behind.
    [[nodiscard]] platform::Result<> writeFilesForVideoEncoding(AnimRecordingDelegate* delegate);
    [[nodiscard]] QString videoRecordingPath() const;
    [[nodiscard]] static QString documentsPathAR(const QString& name = QString());
    [[nodiscard]] static QString layersPathAR(const QString& name = QString());
    // Removes both export folders (never what their links point at); the movie must then be
    // made again.
    void deleteFilesForVideoEncoding();
    // Moves the composition folder aside and deletes it in the background, with what ended
    // processes left behind.
    static void deleteLayersDir();
    // What an export that a killed or crashed process left behind: the composition folder and
    // every work file, keeping only a finished movie. For the launch, before any export starts.
    static void removeUnfinishedExport();
    // Waits until the folders deleteLayersDir moved aside are deleted.
    static void finishDeletingFolders();

    [[nodiscard]] bool isVideoProcessed() const { return m_isVideoProcessed.load(); }
    void setIsVideoProcessed(bool value) { m_isVideoProcessed.store(value); }
    [[nodiscard]] QString processedVideoPath() const;
    void setProcessedVideoPath(const QString& path);
    [[nodiscard]] AnimRecordingDelegate* delegate() const { return m_delegate.load(); }
    void setDelegate(AnimRecordingDelegate* delegate) { m_delegate.store(delegate); }
    // MP4 through the transcoder, else a Motion JPEG AVI. Decided at the first question, not
    // when the recording is made at the start: whether FFmpeg can make AAC is known only by
    // opening its libraries, which a stage that never makes a movie does without.
    [[nodiscard]] bool isFFmpegVideo() const;
    void setIsFFmpegVideo(bool value) { m_isFFmpegVideo.store(value ? 1 : 0); }

    // Movie size, video bit rate and JPEG quality for this device and movie kind.
    struct ExportParameters
    {
        QSize size;
        int bitRate = 0;
        int jpegQuality = 0;
    };
    [[nodiscard]] ExportParameters exportParameters() const;
    // Where the finished stages of the last export spent their time, in seconds.
    struct ExportTimes
    {
        double composition = 0;
        double sound = 0;
        double transcode = 0;
    };
    [[nodiscard]] ExportTimes lastExportTimes() const { return m_exportTimes; }

    // Export steps, public for the frame operations and for tests.
    // The frame's JPEG file at `size`; null on failure. Safe on worker threads.
    [[nodiscard]] QString getJpgDataForLayeredImage(const AnimLayeredImage& frame, QSize size,
                                                    int frameNumber, QByteArray* out);
    [[nodiscard]] QByteArray resizeAndRecompressImageFrame(const QImage& image, QSize size) const;
    [[nodiscard]] MovieFrameComposer& frames() { return m_frames; }
    [[nodiscard]] bool writeFilesForVideoEncodingFFMPEG();
    [[nodiscard]] bool writeSoundToWAVFileMono(const QString& path) const;
    void updateProgress(int framesDone);

  private:
    [[nodiscard]] int jpegQuality() const { return isFFmpegVideo() ? 70 : 40; }
    [[nodiscard]] platform::Result<> exportMP4(const ExportParameters& parameters);
    [[nodiscard]] platform::Result<> exportAVI(const ExportParameters& parameters);
    // Progress `framesDone` of the frames through a phase that fills `factor` of the bar from
    // `base`; safe on any thread.
    void reportProgress(float base, float factor, int framesDone);
    // The soundtrack as WAV and as AAC in the export folder; safe beside the frame composition.
    [[nodiscard]] bool writeSoundFilesForVideoEncoding() const;
    // One link per frame, "AR_%04d.jpg" numbered from 0, to the frame's JPEG file.
    [[nodiscard]] bool linkFramesForVideoEncoding() const;

    const AnimRecording& m_recording;
    std::atomic<bool> m_isVideoProcessed{false};
    mutable std::atomic<int> m_isFFmpegVideo{-1}; // -1 until decided, then 0 or 1
    std::mutex m_exportMutex;
    mutable std::mutex m_pathMutex;
    QString m_processedVideoPath;
    std::atomic<AnimRecordingDelegate*> m_delegate{nullptr};
    std::vector<QString> m_imageFinalPaths;
    std::atomic<float> m_progressBarBase{0};
    std::atomic<float> m_progressBarCurrentFactor{1};
    std::atomic<int> m_progressGeneration{0};
    float m_progressDelivered = -1; // main thread
    int m_progressDeliveredGeneration = -1;
    MovieFrameComposer m_frames;
    ExportTimes m_exportTimes;
};
