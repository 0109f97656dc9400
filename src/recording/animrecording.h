#pragma once

#include "engine/recordingseam.h"
#include "platform/foundation/result.h"
#include "recording/animlayeredimage.h"
#include "recording/animrecordingdelegate.h"
#include "recording/animrecordingimage.h"

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class RecordingExportJob;
class SoundProcessing;

// The one recording of the stage. While the user records a show it keeps which picture each
// animation layer showed and when, and every sample the player played (22050 Hz, mono, 16-bit).
// Time spent listening to the user is cut out of the show's timeline. When the recording stops
// it builds the frame list at 10 frames per second and fixes the soundtrack's length to match
// (2205 samples per frame, a whole number of seconds).
//
// The sound buffer is allocated once, at its full size. Every write and every read is bounded by
// that capacity whatever the timeline's length: a show whose timeline grows past the buffer (a
// long utterance appended after a late stop) keeps its first kMaxFrames frames.
//
// The movie is made by the recording's export job (RecordingExportJob); the export's operations
// below only hand over to it.
//
// Threads: main thread, as the player's buffers arrive there too (checked where checks are on).
// The calls that touch the sound buffer and the start and stop take the recording's own lock all
// the same, and the export job reads the stopped recording from its background thread (a
// stopped recording accepts nothing).
class AnimRecording : public RecordingSeam
{
  public:
    static constexpr int kSampleRate = 22050;
    static constexpr int kFramesPerSecond = 10;
    static constexpr int kSamplesPerFrame = kSampleRate / kFramesPerSecond;
    // 53.0 s of sound.
    static constexpr int kNumberOfFramesMax = 1168650;
    // The longest frame list whose soundtrack fits the buffer, in whole seconds.
    static constexpr int kMaxFrames =
        kNumberOfFramesMax / kSamplesPerFrame / kFramesPerSecond * kFramesPerSecond;
    // Layers from this index on keep their own clock across listening spans.
    static constexpr int kFirstIndependentLayer = 1000;

    AnimRecording();
    ~AnimRecording() override;
    AnimRecording(const AnimRecording&) = delete;
    AnimRecording& operator=(const AnimRecording&) = delete;

    // The program's recording: the installed one, or one made on first use and kept, never
    // destroyed, for the life of the process. Making it also makes it the recording seam that
    // the animations and the player feed.
    [[nodiscard]] static AnimRecording* sharedRecording();

    // Lifecycle.
    void startRecording();
    void markRecordingStop();
    void stopRecording();
    void reInitForNewRecording();
    void setRecordingPaused(bool paused);
    [[nodiscard]] bool isRecording() const { return m_isRecording; }
    [[nodiscard]] bool recordingPaused() const { return m_recordingPaused; }
    [[nodiscard]] bool isEndTimeSet() const override { return m_endTime != 0; }
    [[nodiscard]] bool isAnimationReplay() const { return m_isAnimationReplay; }
    void setIsAnimationReplay(bool value) { m_isAnimationReplay = value; }
    [[nodiscard]] bool didAddSoundWhileNotRecording() const { return m_didAddSoundWhileNotRecording; }
    void setDidAddSoundWhileNotRecording(bool value) { m_didAddSoundWhileNotRecording = value; }
    [[nodiscard]] bool addFullPreRecordingSound() const { return m_addFullPreRecordingSound; }
    void setAddFullPreRecordingSound(bool value) { m_addFullPreRecordingSound = value; }
    [[nodiscard]] bool ffLayersTimeStampsWhenListening() const { return m_ffLayersTimeStampsWhenListening; }
    void setFfLayersTimeStampsWhenListening(bool value) { m_ffLayersTimeStampsWhenListening = value; }

    // Times, in seconds.
    [[nodiscard]] double recordingTime() const;
    [[nodiscard]] double listeningTime() const;
    [[nodiscard]] double recordingTimeToTimeStamp(double time) const { return time - m_startTime; }

    // Listening and the timeline.
    void markListeningStart();
    void markListeningStop();
    void markListeningCancelled() { m_didStartToListen = false; }
    void seekRecordingOneFrameForward() { m_startTime -= 1.0 / kFramesPerSecond; }
    void seekRecordingForward(double seconds) { m_startTime -= seconds; }

    // Image events. A null path hides an overlay layer (and is ignored on the base layer). A
    // correction that is not a number pins an overlay to the latest base-layer frame.
    void addImage(const QString& path) { addImage(path, 0, QPointF(), 1.0f, 0.0); }
    void addImage(const QString& path, double timestampCorrection) override
    {
        addImage(path, 0, QPointF(), 1.0f, timestampCorrection);
    }
    void addImage(const QString& path, int layer, QPointF position, float opacity)
    {
        addImage(path, layer, position, opacity, 0.0);
    }
    void addImage(const QString& path, int layer, QPointF position, double opacity,
                  double timestampCorrection) override
    {
        addImage(path, layer, position, float(opacity), timestampCorrection);
    }
    void addImage(const QString& path, int layer, QPointF position, float opacity, double timestampCorrection,
                  QSizeF box = {});
    void addImageInBox(const QString& path, int layer, QRectF box, double opacity,
                       double timestampCorrection) override
    {
        addImage(path, layer, box.topLeft(), float(opacity), timestampCorrection, box.size());
    }
    void addCurrentImage() {}

    // Sound. Counts are samples.
    int addAudio(const std::int16_t* samples, int count);
    void addSound(const std::int16_t* samples, std::size_t count) override;
    void replaceLastSound(const std::int16_t* samples, std::size_t count) override;
    [[nodiscard]] int readAudioFromBuffer(std::int16_t* out, unsigned long start, int count) const override;
    // The processed voice of the utterance in progress, copied where its talk starts on the
    // timeline (the write position does not move).
    int addAudioFromSoundProcessingBufferToSoundStartMark(const SoundProcessing& pipeline);
    void clearAudioBufferFromRecordingTime(bool force) override;
    void updateAudioBufferFromRecordingTime(bool force);
    [[nodiscard]] int currentAudioFrame() const { return m_currentAudioFrame; }
    [[nodiscard]] const std::int16_t* audioBuffer() const { return m_audioBuffer.data(); }

    // The frame list.
    [[nodiscard]] const std::vector<AnimLayeredImage>& imagePaths() const { return m_imagePaths; }
    // How many of the pictures' pixels make one of the stage's points, in which the overlays'
    // places and boxes are recorded: the device's, taken when the recording starts.
    [[nodiscard]] double pixelsPerPoint() const { return m_pixelsPerPoint; }
    void processImagesWithTime();
    [[nodiscard]] static const AnimRecordingImage*
    getBestRecImageForFrame(int frame, const std::vector<AnimRecordingImage>& events);
    [[nodiscard]] AnimLayeredImage genLayeredImageForBaseImage(const AnimRecordingImage& base,
                                                               const std::vector<int>& layers,
                                                               int frame) const;
    // Layer indices in drawing order (lowest first).
    [[nodiscard]] std::vector<int> getLayers() const;
    [[nodiscard]] QStringList getLayersKeys() const;
    [[nodiscard]] static QString getLayerKey(int layer) { return QString::number(layer); }
    [[nodiscard]] std::vector<AnimRecordingImage>* getAnimationLayer(int layer, bool createIfMissing);
    [[nodiscard]] double getLayerTotalListeningTime(int layer) const;
    [[nodiscard]] static bool isLayerLinkedToBaseLayer(int layer) { return layer < kFirstIndependentLayer; }
    [[nodiscard]] static bool isLayerKeyLinkedToBaseLayer(const QString& key) { return key.size() < 4; }

    // The movie export (see RecordingExportJob).
    [[nodiscard]] platform::Result<> writeFilesForVideoEncoding(AnimRecordingDelegate* delegate);
    [[nodiscard]] QString videoRecordingPath() const;
    [[nodiscard]] static QString documentsPathAR(const QString& name = QString());
    [[nodiscard]] static QString layersPathAR(const QString& name = QString());
    void deleteFilesForVideoEncoding();
    static void deleteLayersDir();
    [[nodiscard]] bool isVideoProcessed() const;
    void setIsVideoProcessed(bool value);
    [[nodiscard]] QString processedVideoPath() const;
    void setProcessedVideoPath(const QString& path);
    [[nodiscard]] AnimRecordingDelegate* delegate() const;
    void setDelegate(AnimRecordingDelegate* delegate);
    [[nodiscard]] QString getJpgDataForLayeredImage(const AnimLayeredImage& frame, QSize size,
                                                    int frameNumber, QByteArray* out);
    [[nodiscard]] QImage mergeLayers(const AnimLayeredImage& frame);
    [[nodiscard]] QByteArray resizeAndRecompressImageFrame(const QImage& image, QSize size) const;
    [[nodiscard]] bool writeFilesForVideoEncodingFFMPEG();
    [[nodiscard]] bool writeSoundToWAVFileMono(const QString& path) const;
    void updateProgress(int framesDone);
    // MP4 through the transcoder when an AAC encoder exists, else a Motion JPEG AVI.
    [[nodiscard]] bool isFFmpegVideo() const;
    void setIsFFmpegVideo(bool value);
    [[nodiscard]] RecordingExportJob& exportJob() { return *m_export; }
    // The setting that makes recordings made from now on export AVI movies even where MP4 could
    // be made.
    static void setForceAviExport(bool force);
    [[nodiscard]] static bool forceAviExport();
    // The process-wide export settings behind the two above; a test installs fresh ones for its
    // scope. Read by the export's worker threads.
    struct ExportSettings
    {
        std::atomic<bool> forceAvi{false};
    };

  private:
    [[nodiscard]] double now() const;
    [[nodiscard]] double endOrNow() const;
    [[nodiscard]] static int frameCountForTime(double recordingTime);

    mutable std::recursive_mutex m_lock;

    double m_startTime = 0;
    double m_endTime = 0;
    double m_startListeningTime = 0;
    int m_startListeningAudioFrame = -1;
    bool m_didStartToListen = false;
    std::map<int, std::vector<AnimRecordingImage>> m_animationLayers;
    std::vector<AnimLayeredImage> m_imagePaths;
    int m_currentAudioFrame = 0;
    std::vector<std::int16_t> m_audioBuffer;
    bool m_isRecording = false;
    bool m_recordingPaused = false;
    bool m_isAnimationReplay = false;
    bool m_didAddSoundWhileNotRecording = false;
    double m_preRecSoundStartTime = 0;
    bool m_addFullPreRecordingSound = false;
    bool m_didAddSoundFromLastClearAudioRecBuffer = false;
    bool m_ffLayersTimeStampsWhenListening = false;
    std::optional<std::map<int, double>> m_animationLayerTotalListeningTime;
    double m_lastBaseLayerTimestamp = 0;
    double m_pixelsPerPoint = 1;

    std::unique_ptr<RecordingExportJob> m_export;
};
