#pragma once

#include "platform/foundation/result.h"

#include "platform/ffmpeg/ffmpegptr.h"
#include "recording/filegate.h"
#include "recording/parallelpicturedecoder.h"
#include "recording/transcodeoptions.h"

class MemoryPictureSource;
#include "recording/videosync.h"

#include <functional>
#include <memory>
#include <optional>

#include <sys/types.h>
#include <string>
#include <vector>

// One transcode: reads the inputs, takes the best picture stream through the filters (crop,
// flips, scaling) and the frame-rate conversion into the encoder, copies the sound stream when
// asked, and muxes the output file. Everything it opens is closed when it ends; a failed run
// removes the output it created. Callbacks run on the calling thread.
class TranscodeJob
{
  public:
    using Callback = std::function<void(int)>;

    // `pictures`, when given, is read in place of the input of its name.
    TranscodeJob(const TranscodeOptions& options, Callback progress, Callback duration, FileGate gate = {},
                 MemoryPictureSource* pictures = nullptr);
    ~TranscodeJob();
    TranscodeJob(const TranscodeJob&) = delete;
    TranscodeJob& operator=(const TranscodeJob&) = delete;

    // Runs the transcode; a failure says why and leaves no output of this run behind.
    [[nodiscard]] platform::Result<void> run();

  private:
    // Which file a name stood for, so that only that very file is ever removed.
    struct FileIdentity
    {
        dev_t device;
        ino_t inode;
    };
    // The identity of the plain file (not a link, pipe or device) at `path`, if one is there.
    static std::optional<FileIdentity> regularFileAt(const std::string& path);
    static void removeIfStill(const std::string& path, const FileIdentity& identity);

    struct Input
    {
        const TranscodeOptions::Input* spec = nullptr;
        platform::InputContextPtr ctx;
        int64_t tsOffset = 0; // AV_TIME_BASE units, added to every timestamp
        bool finished = false;
        double lastTime = -1e300;
        bool deferred = false; // not ready when the run started: opened once it is
    };

    bool openInputs();
    bool openInput(Input& input);
    // Whether the input's pictures come from the memory source instead of a file.
    [[nodiscard]] bool readsFromMemory(const TranscodeOptions::Input& spec) const;
    [[nodiscard]] bool hasDeferredInputs() const;
    // Opens the inputs put off at the start that are ready now (with `wait`, all of them, waiting
    // for each), adding the sound stream of the first to bring one.
    bool openDeferredInputs(bool wait);
    bool addSoundStream();
    void discardUnusedStreams(Input& input);
    // Opens the files an input reads once the gate lets each one be read.
    static int openGated(AVFormatContext* ctx, AVIOContext** pb, const char* url, int flags,
                         AVDictionary** options);
    bool selectStreams();
    bool openOutput();
    bool openDecoder();
    bool transcodeLoop();
    bool readFrom(Input& input);
    bool decodeVideo(const AVPacket* packet);
    void openParallelDecoder(const AVCodec* codec, const AVStream* stream);
    bool decodeVideoInParallel(const AVPacket* packet);
    bool handleDecodedFrame(AVFrame* frame);
    bool configureFilters(const AVFrame* frame);
    bool doVideoOut(AVFrame* picture);
    bool openEncoder(const AVFrame* first);
    bool encode(AVFrame* frame);
    bool copyAudio(AVPacket* packet);
    bool writePacket(AVPacket* packet, bool isAudio);
    bool writeHeaderWhenReady();
    bool finish();
    void removePartialOutput();
    bool inputDone(const Input& input) const;
    bool fail(const std::string& message);
    [[nodiscard]] int maxCopiesPerPicture() const;
    // The file name of picture `number` of an image-sequence output.
    [[nodiscard]] std::string pictureName(int64_t number) const;

    const TranscodeOptions& mOptions;
    const TranscodeOptions::Output& mOut;
    Callback mProgress;
    Callback mDuration;
    FileGate mGate;
    MemoryPictureSource* mPictures = nullptr;
    decltype(AVFormatContext::io_open) mDefaultOpen = nullptr;
    std::string mError;

    std::vector<Input> mInputs;
    int mVideoInput = -1, mVideoStream = -1;
    int mAudioInput = -1, mAudioStream = -1;

    platform::OutputContextPtr mOutput;
    std::optional<FileIdentity> mCreatedFile; // the output file this run made, when it made one
    bool mNextPictureExisted = false;         // a file had the next picture's name before the run
    bool mHeaderWritten = false;
    int64_t mPacketsWritten = 0;
    AVStream* mOutVideo = nullptr;
    AVStream* mOutAudio = nullptr;
    const AVCodec* mEncoderCodec = nullptr;
    std::vector<platform::PacketPtr> mPendingAudio; // copied before the header could be written
    std::vector<platform::PacketPtr> mPendingVideo; // encoded before it, in the encoder's time base

    platform::CodecContextPtr mDecoder;
    std::unique_ptr<ParallelPictureDecoder> mParallelDecoder; // when it takes the decoder's place
    platform::CodecContextPtr mEncoder;
    platform::FilterGraphPtr mGraph;
    AVFilterContext* mSource = nullptr;
    AVFilterContext* mSink = nullptr;
    int mGraphWidth = 0, mGraphHeight = 0, mGraphFormat = -1;
    AVRational mSourceTimeBase{0, 1};
    AVRational mSourceRate{0, 1};
    AVRational mOutRate{0, 1};
    std::optional<VideoSync> mSync;
    platform::FramePtr mLastPicture;
    platform::FramePtr mDecoded;
    platform::FramePtr mFiltered;
    int64_t mCfrNextPts = 0;
    int64_t mLastPts = AV_NOPTS_VALUE;
    bool mVideoFinished = false;
    bool mAudioFinished = false;
    bool mAudioStarted = false;
};
