/*
 * Runs one transcode into a single output, from files or from raw pictures handed over in memory.
 * It opens the inputs and picks the best picture and sound streams, then opens the output and the
 * decoder. A loop then reads from whichever input lags: pictures are decoded, filtered to the
 * encoder's size and format, paced to the output rate by VideoSync and encoded, while sound is
 * copied without re-encoding. An input whose gate is not yet open is deferred and opened later;
 * the header is written only once the encoder exists and no input is deferred, and packets made
 * before then are held. The first error message is kept, and on failure only the output files this
 * run created are removed.
 */
#include "recording/transcodejob.h"

#include "recording/memorypicturesource.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/avstring.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using platform::ffmpegErrorText;
using platform::PacketPtr;

namespace {

// These containers get the MPEG-4 encoder when no encoder is named.
bool isMp4Family(const AVOutputFormat* format)
{
    const std::string name = format->name;
    return name == "mp4" || name == "mov" || name == "ipod" || name == "3gp" || name == "3g2" ||
           name == "psp";
}

// Builds the "a|b|c" list for the format filter from the encoder's pixel formats. It is empty when
// the codec lists none, and then configureFilters adds no format filter.
std::string joinPixelFormats(const AVCodec* codec)
{
    // Motion JPEG is written with full-range formats only, as a strict decoder expects.
    if (codec->id == AV_CODEC_ID_MJPEG) {
        return "yuvj420p|yuvj422p|yuvj444p";
    }
    std::string list;
    for (const AVPixelFormat* f = codec->pix_fmts; f && *f != AV_PIX_FMT_NONE; ++f) {
        if (!list.empty()) {
            list += '|';
        }
        list += av_get_pix_fmt_name(*f);
    }
    return list;
}

// Names the same file: the same text (a "file:" prefix aside), or two names of one existing file.
bool sameFile(const std::string& a, const std::string& b)
{
    // A name starting with "file:" loses those five characters, so "file:/a.mp4" and "/a.mp4"
    // compare equal.
    const auto plain = [](const std::string& name) {
        return name.rfind("file:", 0) == 0 ? name.substr(5) : name;
    };
    if (plain(a) == plain(b)) {
        return true;
    }
    std::error_code ec;
    // An error from the filesystem, such as a name that does not exist yet, counts as two
    // different files.
    return std::filesystem::equivalent(plain(a), plain(b), ec) && !ec;
}

// How the usual transcoder ranks the streams of one kind: the largest picture, the most
// channels, a stream marked as the default first of all.
int64_t streamScore(const AVStream* st)
{
    const AVCodecParameters* par = st->codecpar;
    // The bonus outweighs most picture sizes: a default-marked 640x480 stream scores 307200 +
    // 5000000, beating an unmarked 1920x1080 stream at 2073600.
    const int64_t preferred = (st->disposition & AV_DISPOSITION_DEFAULT) ? 5000000 : 0;
    return (par->codec_type == AVMEDIA_TYPE_VIDEO ? int64_t(par->width) * par->height
                                                  : par->ch_layout.nb_channels) +
           preferred;
}

// The longest gap one picture is repeated over to keep the output's rate: no real recording
// holds a picture this long, while a damaged stamp would have it copied without end.
constexpr double kLongestHeldPictureSeconds = 600;

// More decoders than this only hold more pictures in memory: the encoder is slower than they.
constexpr int kMostPictureDecoders = 8;
// This caps the threads of the one picture decoder in openDecoder.
constexpr int kMostFrameThreads = 4;

} // namespace

// lstat does not follow links, so a symbolic link gives nothing even when it points at a regular
// file. A file is identified by its device and inode.
std::optional<TranscodeJob::FileIdentity> TranscodeJob::regularFileAt(const std::string& path)
{
    struct stat info
    {
    };
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return FileIdentity{info.st_dev, info.st_ino};
}

// Unlinks only while the name still leads to the same regular file, so a file put in its place
// since then is left alone.
void TranscodeJob::removeIfStill(const std::string& path, const FileIdentity& identity)
{
    const std::optional<FileIdentity> now = regularFileAt(path);
    if (now && now->device == identity.device && now->inode == identity.inode) {
        ::unlink(path.c_str());
    }
}

// The output rate turns the time limit into a count: at 25 pictures a second, 600 × 25 = 15000
// copies, then clamped between 1 and VideoSync::kDefaultMaxCopies.
int TranscodeJob::maxCopiesPerPicture() const
{
    const double copies = kLongestHeldPictureSeconds * av_q2d(mOutRate);
    return static_cast<int>(std::clamp(copies, 1.0, double(VideoSync::kDefaultMaxCopies)));
}

// Puts the number into the output path's numbering pattern, so "img%03d.png" and 7 give
// "img007.png". A path the library cannot number is returned as it is.
std::string TranscodeJob::pictureName(int64_t number) const
{
    char name[4096];
    if (av_get_frame_filename2(name, sizeof(name), mOut.path.c_str(), static_cast<int>(number), 0) < 0) {
        return mOut.path;
    }
    return name;
}

// Only the first output is kept here; run refuses options that have more. If either frame
// allocation fails, run stops at its first step.
TranscodeJob::TranscodeJob(const TranscodeOptions& options, Callback progress, Callback duration,
                           FileGate gate, MemoryPictureSource* pictures)
    : mOptions(options), mOut(options.outputs.front()), mProgress(std::move(progress)),
      mDuration(std::move(duration)), mGate(std::move(gate)), mPictures(pictures), mDecoded(av_frame_alloc()),
      mFiltered(av_frame_alloc())
{
}

// This is installed as io_open on gated input contexts. A read open first waits on the gate for
// that URL and fails with ENOENT when the wait gives up; every open that gets through goes to the
// opener the context had before.
int TranscodeJob::openGated(AVFormatContext* ctx, AVIOContext** pb, const char* url, int flags,
                            AVDictionary** options)
{
    auto* job = static_cast<TranscodeJob*>(ctx->opaque);
    if ((flags & AVIO_FLAG_READ) && !job->mGate.wait(url)) {
        return AVERROR(ENOENT);
    }
    return job->mDefaultOpen(ctx, pb, url, flags, options);
}

TranscodeJob::~TranscodeJob() = default;

// Keeps only the first message, so a later cleanup error does not hide the cause. It returns false
// so that callers can write return fail(...).
bool TranscodeJob::fail(const std::string& message)
{
    if (mError.empty()) {
        mError = message;
    }
    return false;
}

platform::Result<void> TranscodeJob::run()
{
    // A failed frame allocation in the constructor stops the run here, with the generic message.
    bool ok = mDecoded && mFiltered;
    if (ok && mOptions.outputs.size() > 1) {
        ok = fail("Only one output file is supported.");
    }
    // At this point only the inputs that were ready have been opened and looked at.
    ok = ok && openInputs() && selectStreams();
    // Without pictures to work on meanwhile, an input that is not ready yet is waited for here.
    if (ok && mVideoInput < 0 && hasDeferredInputs()) {
        for (Input& input : mInputs) {
            if (ok && input.deferred) {
                ok = openInput(input);
            }
        }
        ok = ok && selectStreams();
    }
    // The chain stops at the first step that returns false; each step has already recorded its
    // message through fail.
    ok = ok && openOutput() && openDecoder() && transcodeLoop() && finish();
    if (!ok) {
        // The partial output is removed before the failure is reported.
        removePartialOutput();
        return platform::failure(QString::fromStdString(mError.empty() ? "Transcoding failed." : mError));
    }
    // The final report: the number of pictures in the output.
    if (mProgress && mSync) {
        mProgress(static_cast<int>(mSync->framesWritten()));
    }
    return {};
}

// Each input is added before it is opened. Its spec points into mOptions.inputs, which does not
// change during the run.
bool TranscodeJob::openInputs()
{
    for (const TranscodeOptions::Input& spec : mOptions.inputs) {
        Input input;
        input.spec = &spec;
        // An input is deferred only when it is a file, the gate has an isOpen test, and that test
        // says the file is not ready.
        input.deferred = !readsFromMemory(spec) && mGate.isOpen && !mGate.isOpen(spec.path);
        mInputs.push_back(std::move(input));
        if (!mInputs.back().deferred && !openInput(mInputs.back())) {
            return false;
        }
    }
    return true;
}

bool TranscodeJob::openInput(Input& input)
{
    // Cleared first, so a failed open is not retried as a deferred input.
    input.deferred = false;
    const TranscodeOptions::Input& spec = *input.spec;
    const AVInputFormat* format = nullptr;
    if (!spec.format.empty()) {
        format = av_find_input_format(spec.format.c_str());
        if (!format) {
            return fail("Unknown input format: '" + spec.format + "'");
        }
    }
    AVDictionary* rawOptions = nullptr;
    // The rate is passed only when a demuxer is named and it has a "framerate" option; a rate of
    // 30000/1001 is passed as "30000/1001".
    if (spec.rate && format && format->priv_class &&
        av_opt_find(const_cast<AVClass**>(&format->priv_class), "framerate", nullptr, 0,
                    AV_OPT_SEARCH_FAKE_OBJ)) {
        const std::string rate = std::to_string(spec.rate->num) + "/" + std::to_string(spec.rate->den);
        av_dict_set(&rawOptions, "framerate", rate.c_str(), 0);
    }
    platform::DictionaryPtr demuxerOptions(rawOptions);
    AVFormatContext* raw = nullptr;
    // Memory pictures use the source's own stream and demuxer options, so any rate option set
    // above is replaced.
    if (readsFromMemory(spec)) {
        // Raw pictures from memory: they describe themselves, whatever the command line says.
        format = av_find_input_format("rawvideo");
        AVIOContext* stream = mPictures->stream();
        raw = avformat_alloc_context();
        if (!format || !stream || !raw) {
            avformat_free_context(raw);
            return fail("Could not read the pictures of '" + spec.path + "'");
        }
        raw->pb = stream;
        demuxerOptions.reset(mPictures->demuxerOptions());
    } else if (mGate) {
        raw = avformat_alloc_context();
        if (!raw) {
            return fail("Out of memory");
        }
        mDefaultOpen = raw->io_open;
        raw->opaque = this;
        raw->io_open = &TranscodeJob::openGated;
    }
    // avformat_open_input removes the options it used and leaves the rest in opts, which are freed
    // either way. On failure the library frees the context itself, so raw is not kept.
    AVDictionary* opts = demuxerOptions.release();
    int ret = avformat_open_input(&raw, spec.path.c_str(), format, &opts);
    av_dict_free(&opts);
    if (ret < 0) {
        return fail(spec.path + ": " + ffmpegErrorText(ret));
    }
    // The input owns the context only from here.
    input.ctx.reset(raw);
    ret = avformat_find_stream_info(raw, nullptr);
    if (ret < 0) {
        return fail(spec.path + ": could not find stream parameters: " + ffmpegErrorText(ret));
    }
    // The offset moves the input's timeline to start at zero; it is in AV_TIME_BASE units.
    if (raw->start_time != AV_NOPTS_VALUE) {
        input.tsOffset = -raw->start_time;
    }
    if (mDuration && raw->duration != AV_NOPTS_VALUE && raw->duration >= 0) {
        // Tenths of a second, rounded down, from whole seconds and microseconds.
        const int64_t s = raw->duration / AV_TIME_BASE;
        const int64_t us = raw->duration % AV_TIME_BASE;
        // Each term is a part of the total in hundredths of a second. For a duration of 125678901
        // µs: s = 125 and us = 678901, so 5·100 + 2·6000 + 67 = 12567 hundredths, which gives 1256
        // tenths.
        const int64_t hundredths = s % 60 * 100 + s / 60 * 6000 + us / 10000;
        mDuration(static_cast<int>(hundredths / 10));
    }
    return true;
}

// Looks at every opened input; a deferred one has no context yet and is skipped. Because a stream
// must score strictly higher to win, the first stream wins a tie. run may call this a second time,
// and that call starts the scores over and rescans all inputs.
bool TranscodeJob::selectStreams()
{
    int64_t bestVideo = -1;
    int64_t bestAudio = -1;
    for (std::size_t i = 0; i < mInputs.size(); ++i) {
        AVFormatContext* ctx = mInputs[i].ctx.get();
        for (unsigned s = 0; ctx && s < ctx->nb_streams; ++s) {
            const AVStream* st = ctx->streams[s];
            const AVCodecParameters* par = st->codecpar;
            const int64_t score = streamScore(st);
            // Attached pictures, such as cover art, are not a picture stream to transcode.
            if (par->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
                if (score > bestVideo) {
                    bestVideo = score;
                    mVideoInput = static_cast<int>(i);
                    mVideoStream = static_cast<int>(s);
                }
            } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
                if (score > bestAudio) {
                    bestAudio = score;
                    mAudioInput = static_cast<int>(i);
                    mAudioStream = static_cast<int>(s);
                }
            }
        }
    }
    // Finding no stream is not an error here; openOutput reports it.
    return true;
}

bool TranscodeJob::openOutput()
{
    const std::string& path = mOut.path;
    AVFormatContext* raw = nullptr;
    // With no format named, the library guesses one from the file name.
    const int ret = avformat_alloc_output_context2(
        &raw, nullptr, mOut.format.empty() ? nullptr : mOut.format.c_str(), path.c_str());
    if (ret < 0 || !raw) {
        return fail(mOut.format.empty()
                        ? "Unable to find a suitable output format for '" + path + "'"
                        : "Requested output format '" + mOut.format + "' is not a suitable output format");
    }
    mOutput.reset(raw);
    const AVOutputFormat* format = raw->oformat;

    // A kind of stream is written only when the container has a default codec for it and some
    // input has such a stream.
    const bool wantsVideo = format->video_codec != AV_CODEC_ID_NONE && mVideoInput >= 0;
    const bool wantsAudio = format->audio_codec != AV_CODEC_ID_NONE && mAudioInput >= 0;
    if (!wantsVideo && !wantsAudio) {
        return fail("Output file '" + path + "' would contain no stream: no usable input stream");
    }

    if (wantsVideo) {
        if (mOut.videoCodec == "copy") {
            return fail("Copying the picture stream is not supported; give an encoder.");
        }
        if (!mOut.videoCodec.empty()) {
            mEncoderCodec = avcodec_find_encoder_by_name(mOut.videoCodec.c_str());
            if (!mEncoderCodec || mEncoderCodec->type != AVMEDIA_TYPE_VIDEO) {
                return fail("Unknown encoder '" + mOut.videoCodec + "'");
            }
        } else if (isMp4Family(format)) {
            mEncoderCodec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        } else if (std::string(format->name) == "image2" || std::string(format->name) == "image2pipe") {
            // Each picture file is written in the kind its name says ("%03d.png" as PNG); a name
            // that says no kind gets JPEG, the sequence's own kind.
            const AVCodecID id = av_guess_codec(format, nullptr, path.c_str(), nullptr, AVMEDIA_TYPE_VIDEO);
            mEncoderCodec = avcodec_find_encoder(id);
            if (!mEncoderCodec) {
                return fail("No picture encoder for the file names '" + path + "'");
            }
        } else {
            mEncoderCodec = avcodec_find_encoder(
                av_guess_codec(format, nullptr, path.c_str(), nullptr, AVMEDIA_TYPE_VIDEO));
        }
        if (!mEncoderCodec) {
            return fail("No video encoder for the output format '" + std::string(format->name) + "'");
        }
        // The stream gets its parameters in openEncoder, once the first filtered picture gives its
        // size and format.
        mOutVideo = avformat_new_stream(raw, nullptr);
        if (!mOutVideo) {
            return fail("Could not add a video stream");
        }
    }

    if (wantsAudio) {
        if (!addSoundStream()) {
            return false;
        }
    } else {
        // Clearing the selections the output does not take makes the later steps skip those
        // streams.
        mAudioInput = -1;
    }
    if (!wantsVideo) {
        mVideoInput = -1;
    }
    for (Input& input : mInputs) {
        discardUnusedStreams(input);
    }

    // Deferred inputs are checked too, since their paths are known already.
    for (const Input& input : mInputs) {
        if (sameFile(input.spec->path, path)) {
            return fail("Output file '" + path + "' is the same as input file '" + input.spec->path +
                        "'; writing it would destroy the input.");
        }
    }
    // A format that opens its own files, such as a numbered picture sequence, gets no file opened
    // here.
    if (!(format->flags & AVFMT_NOFILE)) {
        std::error_code ec;
        if (!mOptions.overwrite && std::filesystem::exists(path, ec)) {
            return fail("File '" + path + "' already exists. Exiting.");
        }
        const std::optional<FileIdentity> before = regularFileAt(path);
        // existed is also true for a dangling link, a pipe or a device at the name.
        const bool existed = before || std::filesystem::symlink_status(path, ec).type() !=
                                           std::filesystem::file_type::not_found;
        const int openResult = avio_open(&raw->pb, path.c_str(), AVIO_FLAG_WRITE);
        if (openResult < 0) {
            return fail(path + ": " + ffmpegErrorText(openResult));
        }
        // Only a plain file that this run made (or emptied to write into) is ours to remove on
        // a failure; a pipe, a device or a link the name pointed at is left alone.
        if (!existed || before) {
            // Identified after avio_open, so this is the file that was created or emptied.
            mCreatedFile = regularFileAt(path);
        }
    }
    // This only sets a duration value on the output context.
    if (mOut.durationUs) {
        raw->duration = *mOut.durationUs;
    }
    // With a picture stream, the header waits for the encoder; it is written now only for sound
    // alone with no deferred input.
    return writeHeaderWhenReady();
}

bool TranscodeJob::addSoundStream()
{
    if (mOut.audioCodec != "copy") {
        return fail(mOut.audioCodec.empty()
                        ? "The sound of '" + mInputs[mAudioInput].spec->path +
                              "' would need re-encoding, which is not supported; give -acodec copy."
                        : "Unsupported audio codec option '" + mOut.audioCodec + "' (only copy).");
    }
    const AVOutputFormat* format = mOutput->oformat;
    const AVStream* in = mInputs[mAudioInput].ctx->streams[mAudioStream];
    mOutAudio = avformat_new_stream(mOutput.get(), nullptr);
    // The output stream starts with the input's codec parameters, tag included.
    if (!mOutAudio || avcodec_parameters_copy(mOutAudio->codecpar, in->codecpar) < 0) {
        return fail("Could not add the sound stream");
    }
    unsigned int tag = 0;
    // The input's tag is kept when the container has no tag table, when the table maps that tag to
    // the same codec, or when the table has no tag for the codec; otherwise it is cleared so the
    // muxer picks one.
    if (!format->codec_tag ||
        av_codec_get_id(format->codec_tag, in->codecpar->codec_tag) == in->codecpar->codec_id ||
        !av_codec_get_tag2(format->codec_tag, in->codecpar->codec_id, &tag)) {
        mOutAudio->codecpar->codec_tag = in->codecpar->codec_tag;
    } else {
        mOutAudio->codecpar->codec_tag = 0;
    }
    // The muxer may change this when the header is written; writePacket rescales each sound packet
    // at write time, so held packets are converted correctly.
    mOutAudio->time_base = in->time_base;
    return true;
}

void TranscodeJob::discardUnusedStreams(Input& input)
{
    // Streams no output uses are not even read.
    const int i = static_cast<int>(&input - mInputs.data());
    AVFormatContext* ctx = input.ctx.get();
    for (unsigned s = 0; ctx && s < ctx->nb_streams; ++s) {
        const bool used =
            (i == mVideoInput && int(s) == mVideoStream) || (i == mAudioInput && int(s) == mAudioStream);
        // AVDISCARD_ALL makes the demuxer drop that stream's packets.
        ctx->streams[s]->discard = used ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
}

bool TranscodeJob::readsFromMemory(const TranscodeOptions::Input& spec) const
{
    // Memory pictures are recognised by the input path matching the source's name.
    return mPictures && spec.path == mPictures->name();
}

bool TranscodeJob::hasDeferredInputs() const
{
    return std::any_of(mInputs.begin(), mInputs.end(), [](const Input& input) { return input.deferred; });
}

// Without wait, only deferred inputs whose gate is already open are opened. With wait, every
// deferred input is opened, and openGated blocks on each until it is ready.
bool TranscodeJob::openDeferredInputs(bool wait)
{
    for (std::size_t i = 0; i < mInputs.size(); ++i) {
        Input& input = mInputs[i];
        if (!input.deferred || (!wait && !mGate.isOpen(input.spec->path))) {
            continue;
        }
        if (!openInput(input)) {
            return false;
        }
        // The pictures are under way: an input opened now brings its best sound stream, when the
        // output takes sound and has none yet.
        int64_t bestAudio = -1;
        // Sound is taken from a late input only if the container has a sound codec and no sound
        // stream was chosen yet.
        const bool wantsAudio = mOutput->oformat->audio_codec != AV_CODEC_ID_NONE && mAudioInput < 0;
        for (unsigned s = 0; wantsAudio && s < input.ctx->nb_streams; ++s) {
            const AVStream* st = input.ctx->streams[s];
            const int64_t score = streamScore(st);
            if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && score > bestAudio) {
                bestAudio = score;
                mAudioStream = static_cast<int>(s);
            }
        }
        if (bestAudio >= 0) {
            mAudioInput = static_cast<int>(i);
            if (!addSoundStream()) {
                return false;
            }
            // The pictures encoded meanwhile go to the muxer before this sound: it is told to
            // hold them until it can put the two in time order.
            mOutput->max_interleave_delta = 0;
        }
        discardUnusedStreams(input);
    }
    // The header goes out once the last deferred input is open.
    return writeHeaderWhenReady();
}

bool TranscodeJob::openDecoder()
{
    // Sound alone needs no decoder.
    if (mVideoInput < 0) {
        return true;
    }
    const AVStream* st = mInputs[mVideoInput].ctx->streams[mVideoStream];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) {
        return fail("No decoder for the picture stream of '" + mInputs[mVideoInput].spec->path + "'");
    }
    mDecoder.reset(avcodec_alloc_context3(codec));
    if (!mDecoder || avcodec_parameters_to_context(mDecoder.get(), st->codecpar) < 0) {
        return fail("Could not set up the picture decoder");
    }
    mDecoder->pkt_timebase = st->time_base;
    AVDictionary* opts = nullptr;
    // Each frame thread holds pictures of its own: a 1080p movie decoded on every core of a large
    // machine held a hundred megabytes of them for a cut that needs a few pictures at a time.
    const int threads = std::clamp(int(std::thread::hardware_concurrency()), 1, kMostFrameThreads);
    av_dict_set(&opts, "threads", std::to_string(threads).c_str(), 0);
    const int ret = avcodec_open2(mDecoder.get(), codec, &opts);
    av_dict_free(&opts);
    if (ret < 0) {
        return fail("Could not open the picture decoder: " + ffmpegErrorText(ret));
    }
    // A sequence of separate picture files may get decoders working side by side; the single
    // decoder stays open either way.
    openParallelDecoder(codec, st);

    const TranscodeOptions::Input& spec = *mInputs[mVideoInput].spec;
    AVFormatContext* ctx = mInputs[mVideoInput].ctx.get();
    // A forced rate fixes the time base at one tick per picture: at 30 a second it is 1/30,
    // matching the counting stamps in handleDecodedFrame.
    mSourceRate = spec.rate ? *spec.rate : av_guess_frame_rate(ctx, ctx->streams[mVideoStream], nullptr);
    mSourceTimeBase = spec.rate ? av_inv_q(*spec.rate) : st->time_base;
    mOutRate = mOut.rate ? *mOut.rate : mSourceRate;
    if (mOutRate.num <= 0 || mOutRate.den <= 0) {
        // With no usable rate from the options or the stream, 25 a second is used.
        mOutRate = AVRational{25, 1};
    }

    // As the usual transcoder chooses: constant rate unless the container keeps variable
    // timing; a lone picture stream does not get its late start filled with copies.
    const AVOutputFormat* format = mOutput->oformat;
    VideoSync::Method method = VideoSync::Method::Cfr;
    if (std::string(format->name) == "avi") {
        method = VideoSync::Method::Vfr;
    } else if (format->flags & AVFMT_VARIABLE_FPS) {
        method =
            (format->flags & AVFMT_NOTIMESTAMPS) ? VideoSync::Method::Passthrough : VideoSync::Method::Vfr;
    }
    // nb_streams counts every stream of the picture input, so a file that also holds sound keeps
    // Cfr.
    if (method == VideoSync::Method::Cfr && ctx->nb_streams == 1) {
        method = VideoSync::Method::Vscfr;
    }
    // This comes after mOutRate is settled, because the copy limit depends on it.
    mSync.emplace(method, maxCopiesPerPicture());
    return true;
}

// An input that holds neither chosen stream counts as done at once and is never read.
bool TranscodeJob::inputDone(const Input& input) const
{
    const int index = static_cast<int>(&input - mInputs.data());
    const bool videoPending = index == mVideoInput && !mVideoFinished;
    const bool audioPending = index == mAudioInput && !mAudioFinished;
    return !videoPending && !audioPending;
}

bool TranscodeJob::transcodeLoop()
{
    for (;;) {
        // Each pass first opens any deferred input whose gate has opened meanwhile.
        if (!openDeferredInputs(false)) {
            return false;
        }
        // Read next from the input that lags behind, so that the streams stay interleaved.
        Input* next = nullptr;
        for (Input& input : mInputs) {
            if (!input.deferred && !input.finished && !inputDone(input) &&
                (!next || input.lastTime < next->lastTime)) {
                next = &input;
            }
        }
        // When no input can be read, the loop blocks for the deferred ones if any remain;
        // otherwise every stream is finished.
        if (!next) {
            if (hasDeferredInputs()) {
                if (!openDeferredInputs(true)) {
                    return false;
                }
                continue;
            }
            return true;
        }
        if (!readFrom(*next)) {
            return false;
        }
    }
}

bool TranscodeJob::readFrom(Input& input)
{
    PacketPtr packet(av_packet_alloc());
    if (!packet) {
        return fail("Out of memory");
    }
    const int ret = av_read_frame(input.ctx.get(), packet.get());
    const int index = static_cast<int>(&input - mInputs.data());
    // EAGAIN means no packet yet; the loop will come back to this input.
    if (ret == AVERROR(EAGAIN)) {
        return true;
    }
    if (ret < 0) {
        // A read error is not the end of the file: the output would silently lack the rest.
        if (ret != AVERROR_EOF || (input.ctx->pb && input.ctx->pb->error < 0)) {
            // At end of file with an I/O error set, the error code from the I/O context is
            // reported instead.
            const int code = ret != AVERROR_EOF ? ret : input.ctx->pb->error;
            return fail("Error reading '" + input.spec->path + "': " + ffmpegErrorText(code));
        }
        input.finished = true;
        if (index == mVideoInput && !mVideoFinished) {
            // A null packet drains the pictures the decoder still holds.
            if (!decodeVideo(nullptr)) {
                return false;
            }
            mVideoFinished = true;
        }
        if (index == mAudioInput) {
            mAudioFinished = true;
        }
        return true;
    }
    const AVStream* st = input.ctx->streams[packet->stream_index];
    // The decode stamp is preferred and the presentation stamp used when there is none, so
    // lastTime follows reading order.
    const int64_t ts = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    if (ts != AV_NOPTS_VALUE) {
        // This is seconds on the input's timeline from zero. For example, dts 90000 at 1/90000
        // with an offset of −500000 µs gives 1.0 − 0.5 = 0.5 s.
        input.lastTime = static_cast<double>(ts) * av_q2d(st->time_base) +
                         static_cast<double>(input.tsOffset) / AV_TIME_BASE;
    }
    if (index == mVideoInput && packet->stream_index == mVideoStream) {
        // Once the pictures have been cut, later picture packets are dropped but reading goes on
        // for the sound.
        return mVideoFinished || decodeVideo(packet.get());
    }
    if (index == mAudioInput && packet->stream_index == mAudioStream) {
        return mAudioFinished || copyAudio(packet.get());
    }
    return true;
}

void TranscodeJob::openParallelDecoder(const AVCodec* codec, const AVStream* stream)
{
    // The files of a picture sequence are whole pictures each; when the decoder can neither
    // share one picture's work nor hold pictures back, several decoders take turns instead.
    const AVFormatContext* ctx = mInputs[mVideoInput].ctx.get();
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec->id);
    const bool independentPictures =
        std::string(ctx->iformat->name) == "image2" && descriptor &&
        (descriptor->props & AV_CODEC_PROP_INTRA_ONLY) &&
        !(codec->capabilities & (AV_CODEC_CAP_FRAME_THREADS | AV_CODEC_CAP_DELAY));
    // An unknown core count (0) or a single core gives fewer than 2, so nothing changes.
    const int threads = std::min(kMostPictureDecoders, int(std::thread::hardware_concurrency()));
    if (!independentPictures || threads < 2) {
        return;
    }
    mParallelDecoder = std::make_unique<ParallelPictureDecoder>();
    if (!mParallelDecoder->open(codec, stream->codecpar, stream->time_base, threads)) {
        // The one decoder already open does the work alone.
        mParallelDecoder.reset();
        return;
    }
    // When the filters would only scale the pictures to the encoder's size and format, the
    // decoding threads do it, as the filters would, instead of the one thread that encodes.
    const AVPixelFormat* formats = mEncoderCodec ? mEncoderCodec->pix_fmts : nullptr;
    if (mOut.videoFilters.empty() && mOut.width > 0 && mOut.height > 0 && formats &&
        *formats != AV_PIX_FMT_NONE && mEncoderCodec->id != AV_CODEC_ID_MJPEG) {
        mParallelDecoder->scaleTo(mOut.width, mOut.height, *formats, SWS_BICUBIC);
    }
}

bool TranscodeJob::decodeVideoInParallel(const AVPacket* packet)
{
    // A null packet marks the end, and nothing more is queued.
    if (packet && !mParallelDecoder->queue(packet)) {
        return fail("Out of memory");
    }
    // At the end every picture still queued is used; before it, only as many as keep the
    // decoders from running too far ahead.
    std::vector<platform::FramePtr> pictures;
    // With a packet, pictures are taken out only while the queue is full; at the end, while any
    // are pending. Output stops once a time cut finishes the pictures.
    while (!mVideoFinished && (packet ? !mParallelDecoder->canQueue() : mParallelDecoder->pending())) {
        // When no more pictures come, this call ends without error.
        if (!mParallelDecoder->next(pictures)) {
            return true;
        }
        for (platform::FramePtr& picture : pictures) {
            if (!handleDecodedFrame(picture.get())) {
                return false;
            }
            if (mVideoFinished) {
                break;
            }
        }
    }
    return true;
}

bool TranscodeJob::decodeVideo(const AVPacket* packet)
{
    if (mParallelDecoder) {
        return decodeVideoInParallel(packet);
    }
    // A null packet puts the decoder into draining mode.
    int ret = avcodec_send_packet(mDecoder.get(), packet);
    if (ret < 0 && ret != AVERROR_EOF) {
        // A damaged picture is skipped, as the usual transcoder does.
        return true;
    }
    for (;;) {
        ret = avcodec_receive_frame(mDecoder.get(), mDecoded.get());
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) {
            return true;
        }
        // A receive error ends this packet's pictures without failing the run.
        if (ret < 0) {
            return true;
        }
        const bool ok = handleDecodedFrame(mDecoded.get());
        // The frame is released after each picture, because the decoder fills mDecoded again on
        // the next receive.
        av_frame_unref(mDecoded.get());
        if (!ok) {
            return false;
        }
        if (mVideoFinished) {
            return true;
        }
    }
}

bool TranscodeJob::handleDecodedFrame(AVFrame* frame)
{
    const TranscodeOptions::Input& spec = *mInputs[mVideoInput].spec;
    const AVStream* st = mInputs[mVideoInput].ctx->streams[mVideoStream];
    // A forced rate numbers the pictures 0, 1, 2 and ignores their own stamps. A stamped picture
    // is shifted by the input's offset, converted to the stream's time base. An unstamped picture
    // gets the previous stamp plus one.
    int64_t pts = frame->best_effort_timestamp;
    if (spec.rate) {
        pts = mCfrNextPts++;
    } else if (pts != AV_NOPTS_VALUE) {
        pts += av_rescale_q(mInputs[mVideoInput].tsOffset, AV_TIME_BASE_Q, st->time_base);
    } else {
        pts = mLastPts == AV_NOPTS_VALUE ? 0 : mLastPts + 1;
    }
    mLastPts = pts;
    frame->pts = pts;

    // "-t" on the input or on the output cuts the pictures from that time on.
    const int64_t timeUs = av_rescale_q(pts, mSourceTimeBase, AV_TIME_BASE_Q);
    if ((spec.durationUs && timeUs >= *spec.durationUs) || (mOut.durationUs && timeUs >= *mOut.durationUs)) {
        mVideoFinished = true;
        return true;
    }

    // The graph is rebuilt whenever the size or pixel format changes partway through.
    if (!mGraph || frame->width != mGraphWidth || frame->height != mGraphHeight ||
        frame->format != mGraphFormat) {
        if (!configureFilters(frame)) {
            return false;
        }
    }
    // KEEP_REF leaves the frame with its caller, which releases it.
    int ret = av_buffersrc_add_frame_flags(mSource, frame, AV_BUFFERSRC_FLAG_KEEP_REF);
    if (ret < 0) {
        return fail("Error while filtering: " + ffmpegErrorText(ret));
    }
    // One picture in can give several out, or none, so the sink is read until it asks for more.
    for (;;) {
        ret = av_buffersink_get_frame(mSink, mFiltered.get());
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) {
            return true;
        }
        if (ret < 0) {
            return fail("Error while filtering: " + ffmpegErrorText(ret));
        }
        const bool ok = doVideoOut(mFiltered.get());
        av_frame_unref(mFiltered.get());
        if (!ok) {
            return false;
        }
    }
}

bool TranscodeJob::configureFilters(const AVFrame* frame)
{
    mGraph.reset(avfilter_graph_alloc());
    if (!mGraph) {
        return fail("Out of memory");
    }
    mGraph->scale_sws_opts = av_strdup("flags=bicubic");
    // An unknown aspect ratio is passed as 0/1.
    const AVRational sar = frame->sample_aspect_ratio.num > 0 ? frame->sample_aspect_ratio : AVRational{0, 1};
    std::string args = "video_size=" + std::to_string(frame->width) + "x" + std::to_string(frame->height) +
                       ":pix_fmt=" + std::to_string(frame->format) +
                       ":time_base=" + std::to_string(mSourceTimeBase.num) + "/" +
                       std::to_string(mSourceTimeBase.den) + ":pixel_aspect=" + std::to_string(sar.num) +
                       "/" + std::to_string(sar.den);
    if (mSourceRate.num > 0 && mSourceRate.den > 0) {
        args += ":frame_rate=" + std::to_string(mSourceRate.num) + "/" + std::to_string(mSourceRate.den);
    }
    if (avfilter_graph_create_filter(&mSource, avfilter_get_by_name("buffer"), "in", args.c_str(), nullptr,
                                     mGraph.get()) < 0 ||
        avfilter_graph_create_filter(&mSink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                     mGraph.get()) < 0) {
        return fail("Could not create the picture filters");
    }

    std::string chain = mOut.videoFilters;
    // Once the encoder is open every later picture is scaled to its size.
    const int width = mEncoder ? mEncoder->width : mOut.width;
    const int height = mEncoder ? mEncoder->height : mOut.height;
    // For example, filters "hflip", a size of 640x360 and an encoder that takes only yuv420p give
    // "hflip,scale=640:360:flags=bicubic,format=pix_fmts=yuv420p".
    if (width > 0 && height > 0) {
        chain += (chain.empty() ? "" : ",") + std::string("scale=") + std::to_string(width) + ":" +
                 std::to_string(height) + ":flags=bicubic";
    }
    const std::string formats = joinPixelFormats(mEncoderCodec);
    if (!formats.empty()) {
        chain += (chain.empty() ? "" : ",") + std::string("format=pix_fmts=") + formats;
    }
    if (chain.empty()) {
        // "null" passes pictures through unchanged, because the graph needs at least one filter
        // between its ends.
        chain = "null";
    }

    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    if (!outputs || !inputs) {
        avfilter_inout_free(&outputs);
        avfilter_inout_free(&inputs);
        return fail("Out of memory");
    }
    // "in" labels the source's output pad and "out" labels the sink's input pad, as the chain's
    // open ends. The parser consumes what it links; whatever is left is freed below.
    outputs->name = av_strdup("in");
    outputs->filter_ctx = mSource;
    outputs->pad_idx = 0;
    outputs->next = nullptr;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = mSink;
    inputs->pad_idx = 0;
    inputs->next = nullptr;
    int ret = avfilter_graph_parse_ptr(mGraph.get(), chain.c_str(), &inputs, &outputs, nullptr);
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (ret >= 0) {
        ret = avfilter_graph_config(mGraph.get(), nullptr);
    }
    if (ret < 0) {
        return fail("Invalid picture filters '" + chain + "': " + ffmpegErrorText(ret));
    }
    // Recorded so handleDecodedFrame can tell when the graph must be rebuilt.
    mGraphWidth = frame->width;
    mGraphHeight = frame->height;
    mGraphFormat = frame->format;
    return true;
}

// A null picture at the end lets VideoSync put out any copies still owed of the last picture.
bool TranscodeJob::doVideoOut(AVFrame* picture)
{
    if (picture && !mEncoder && !openEncoder(picture)) {
        return false;
    }
    // With no encoder by the end, no picture was decoded, and finish reports that.
    if (!mEncoder) {
        return true;
    }
    const AVRational encTb = mEncoder->time_base;
    std::optional<double> syncIpts;
    double duration = 0;
    if (picture) {
        const AVRational filterTb = av_buffersink_get_time_base(mSink);
        // The stamp in encoder ticks: pts 180000 at 1/90000 is 2 s, which is 50 ticks at 1/25.
        syncIpts = static_cast<double>(picture->pts) * av_q2d(filterTb) / av_q2d(encTb);
        // The stamp is moved by 2⁻¹⁷ of a tick away from zero, as the usual transcoder does.
        syncIpts = *syncIpts + (*syncIpts > 0 ? 1.0 : *syncIpts < 0 ? -1.0 : 0.0) / (1 << 17);
        if (mSourceRate.num > 0 && mSourceRate.den > 0) {
            // One source picture in encoder ticks: 30 a second into a 1/25 time base gives 1/(30 ×
            // 0.04) ≈ 0.833.
            duration = 1.0 / (av_q2d(mSourceRate) * av_q2d(encTb));
        }
        const AVStream* st = mInputs[mVideoInput].ctx->streams[mVideoStream];
        if (st->start_time != AV_NOPTS_VALUE) {
            // When the stream has a start time, the length is capped at one output picture.
            duration = std::min(duration, 1.0 / (av_q2d(mOutRate) * av_q2d(encTb)));
        }
        if (mOut.videoFilters.empty()) {
            // Without user filters, the packet's own duration takes over when it rounds to one
            // tick or more: 3003 at 1/90000 into 1/30 is 1.001, which rounds to 1.
            const long frameDuration = std::lrint(static_cast<double>(picture->pkt_duration) *
                                                  av_q2d(st->time_base) / av_q2d(encTb));
            if (frameDuration > 0) {
                duration = static_cast<double>(frameDuration);
            }
        }
    }
    const VideoSync::Decision decision = mSync->decide(syncIpts, duration);
    if (decision.tooManyCopies) {
        return fail("A picture of '" + mInputs[mVideoInput].spec->path +
                    "' is stamped too far after the previous one: filling the gap would repeat it "
                    "more than " +
                    std::to_string(maxCopiesPerPicture()) + " times.");
    }
    for (int i = 0; i < decision.copies && !mVideoFinished; ++i) {
        // The first previousCopies copies repeat the last picture, when there is one; the rest use
        // this picture.
        AVFrame* in = (i < decision.previousCopies && mLastPicture) ? mLastPicture.get() : picture;
        if (!in) {
            break;
        }
        // An output limit ends the pictures at the first stamp that reaches it.
        if (mOut.durationUs &&
            av_compare_ts(mSync->nextPts(), encTb, *mOut.durationUs, AV_TIME_BASE_Q) >= 0) {
            mVideoFinished = true;
            break;
        }
        in->pts = mSync->nextPts();
        in->quality = mEncoder->global_quality;
        // Clearing the type leaves the encoder to choose the kind of picture.
        in->pict_type = AV_PICTURE_TYPE_NONE;
        if (!encode(in)) {
            return false;
        }
        // Advanced only after a successful encode, so nextPts gives each copy its own stamp.
        mSync->advance();
    }
    if (picture) {
        if (!mLastPicture) {
            mLastPicture.reset(av_frame_alloc());
        }
        av_frame_unref(mLastPicture.get());
        // A reference, not a copy, is kept for repeating the picture later.
        if (!mLastPicture || av_frame_ref(mLastPicture.get(), picture) < 0) {
            return fail("Out of memory");
        }
        if (mProgress) {
            // Progress is the count of output pictures written so far, reported once per input
            // picture.
            mProgress(static_cast<int>(mSync->framesWritten()));
        }
    }
    return true;
}

bool TranscodeJob::openEncoder(const AVFrame* first)
{
    mEncoder.reset(avcodec_alloc_context3(mEncoderCodec));
    if (!mEncoder) {
        return fail("Out of memory");
    }
    AVCodecContext* enc = mEncoder.get();
    // The size and format come from the end of the filter graph, so they match what it puts out.
    enc->width = av_buffersink_get_w(mSink);
    enc->height = av_buffersink_get_h(mSink);
    enc->pix_fmt = static_cast<AVPixelFormat>(av_buffersink_get_format(mSink));
    enc->sample_aspect_ratio = av_buffersink_get_sample_aspect_ratio(mSink);
    // One tick per output picture: 25 a second gives 1/25.
    enc->time_base = av_inv_q(mOutRate);
    enc->framerate = mOutRate;
    enc->color_range = first->color_range;
    enc->color_primaries = first->color_primaries;
    enc->color_trc = first->color_trc;
    enc->colorspace = first->colorspace;
    enc->chroma_sample_location = first->chroma_location;
    if (mOut.bitRate) {
        enc->bit_rate = *mOut.bitRate;
    }
    if (mOut.qscale) {
        enc->flags |= AV_CODEC_FLAG_QSCALE;
        // The scale is turned into lambda units: a scale of 4 gives 4 × 118 = 472.
        enc->global_quality = static_cast<int>(FF_QP2LAMBDA * *mOut.qscale);
    }
    if (mOutput->oformat->flags & AVFMT_GLOBALHEADER) {
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    AVDictionary* opts = nullptr;
    // Pictures from memory are being made on every core meanwhile: an encoder that shares each
    // picture among threads would wait on whichever of them that work holds up, and was twice as
    // slow as one thread of its own.
    av_dict_set(&opts, "threads", readsFromMemory(*mInputs[mVideoInput].spec) ? "1" : "auto", 0);
    int ret = avcodec_open2(enc, mEncoderCodec, &opts);
    av_dict_free(&opts);
    if (ret < 0) {
        mEncoder.reset();
        return fail("Error while opening encoder for the output picture stream: " + ffmpegErrorText(ret));
    }
    // The stream's description is set from the open encoder before the header can be written.
    ret = avcodec_parameters_from_context(mOutVideo->codecpar, enc);
    if (ret < 0) {
        return fail("Could not describe the output picture stream");
    }
    mOutVideo->time_base = enc->time_base;
    mOutVideo->avg_frame_rate = mOutRate;
    mOutVideo->sample_aspect_ratio = enc->sample_aspect_ratio;
    return writeHeaderWhenReady();
}

bool TranscodeJob::writeHeaderWhenReady()
{
    // The header waits while a picture stream has no encoder or any input is still deferred.
    if (mHeaderWritten || (mOutVideo && !mEncoder) || hasDeferredInputs()) {
        return true;
    }
    const int ret = avformat_write_header(mOutput.get(), nullptr);
    if (ret < 0) {
        return fail("Could not write header for output file '" + mOut.path + "': " + ffmpegErrorText(ret));
    }
    mHeaderWritten = true;
    // Held pictures are rescaled from encoder ticks to the stream's time base, which is settled
    // only now that the header is written. All held pictures are written before any held sound.
    std::vector<PacketPtr> pictures = std::move(mPendingVideo);
    for (PacketPtr& packet : pictures) {
        av_packet_rescale_ts(packet.get(), mEncoder->time_base, mOutVideo->time_base);
        if (!writePacket(packet.get(), false)) {
            return false;
        }
    }
    std::vector<PacketPtr> sound = std::move(mPendingAudio);
    for (PacketPtr& packet : sound) {
        if (!writePacket(packet.get(), true)) {
            return false;
        }
    }
    return true;
}

bool TranscodeJob::encode(AVFrame* frame)
{
    // A null frame flushes the encoder. The EOF error is allowed because sending after the flush
    // returns it.
    int ret = avcodec_send_frame(mEncoder.get(), frame);
    if (ret < 0 && ret != AVERROR_EOF) {
        return fail("Video encoding failed: " + ffmpegErrorText(ret));
    }
    PacketPtr packet(av_packet_alloc());
    if (!packet) {
        return fail("Out of memory");
    }
    for (;;) {
        ret = avcodec_receive_packet(mEncoder.get(), packet.get());
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) {
            return true;
        }
        if (ret < 0) {
            return fail("Video encoding failed: " + ffmpegErrorText(ret));
        }
        packet->stream_index = mOutVideo->index;
        if (!mHeaderWritten) {
            // An input still to be opened holds the header back; the stream's time base is
            // known only once it is written.
            mPendingVideo.push_back(PacketPtr(av_packet_alloc()));
            if (!mPendingVideo.back()) {
                return fail("Out of memory");
            }
            av_packet_move_ref(mPendingVideo.back().get(), packet.get());
            continue;
        }
        // Packets come out in encoder ticks; the muxer wants the stream's time base.
        av_packet_rescale_ts(packet.get(), mEncoder->time_base, mOutVideo->time_base);
        if (!writePacket(packet.get(), false)) {
            return false;
        }
    }
}

bool TranscodeJob::copyAudio(AVPacket* packet)
{
    // Sound is dropped until the first key packet, so the copy starts where it can be decoded.
    if (!mAudioStarted && !(packet->flags & AV_PKT_FLAG_KEY)) {
        return true;
    }
    mAudioStarted = true;
    const AVStream* in = mInputs[mAudioInput].ctx->streams[mAudioStream];
    // The same offset as for the pictures puts the sound on the input's timeline from zero.
    const int64_t offset = av_rescale_q(mInputs[mAudioInput].tsOffset, AV_TIME_BASE_Q, in->time_base);
    if (packet->pts != AV_NOPTS_VALUE) {
        packet->pts += offset;
    }
    if (packet->dts != AV_NOPTS_VALUE) {
        packet->dts += offset;
    }
    const int64_t ts = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    const auto& inputLimit = mInputs[mAudioInput].spec->durationUs;
    // A limit on the output or on this input ends the sound at its first packet at or after the
    // limit.
    if (ts != AV_NOPTS_VALUE &&
        ((mOut.durationUs && av_compare_ts(ts, in->time_base, *mOut.durationUs, AV_TIME_BASE_Q) >= 0) ||
         (inputLimit && av_compare_ts(ts, in->time_base, *inputLimit, AV_TIME_BASE_Q) >= 0))) {
        mAudioFinished = true;
        return true;
    }
    // The input's byte position means nothing in the output.
    packet->pos = -1;
    packet->stream_index = mOutAudio->index;
    if (!mHeaderWritten) {
        // The caller frees its packet, so a held packet must be a clone.
        PacketPtr copy(av_packet_clone(packet));
        if (!copy) {
            return fail("Out of memory");
        }
        mPendingAudio.push_back(std::move(copy));
        return true;
    }
    return writePacket(packet, true);
}

bool TranscodeJob::writePacket(AVPacket* packet, bool isAudio)
{
    if (isAudio) {
        const AVStream* in = mInputs[mAudioInput].ctx->streams[mAudioStream];
        // Sound packets are rescaled here, both held and immediate ones, into the output stream's
        // time base as it stands after the header.
        av_packet_rescale_ts(packet, in->time_base, mOutAudio->time_base);
    }
    if (mOutput->oformat->flags & AVFMT_NOFILE) {
        // An image sequence writes each picture into a file of its own, numbered from 1.
        std::error_code ec;
        // Whether the next picture's file was already there is recorded before the muxer writes
        // it, for removePartialOutput.
        mNextPictureExisted = std::filesystem::symlink_status(pictureName(mPacketsWritten + 1), ec).type() !=
                              std::filesystem::file_type::not_found;
    }
    const int ret = av_interleaved_write_frame(mOutput.get(), packet);
    if (ret < 0) {
        return fail("Error writing '" + mOut.path + "': " + ffmpegErrorText(ret));
    }
    // The count gives the next picture's number in pictureName and removePartialOutput.
    ++mPacketsWritten;
    return true;
}

bool TranscodeJob::finish()
{
    if (mEncoder) {
        // The pictures still owed are put out first, then the encoder is drained.
        if (!doVideoOut(nullptr) || !encode(nullptr)) {
            return false;
        }
    } else if (mOutVideo) {
        return fail("No picture could be decoded from '" + mInputs[mVideoInput].spec->path + "'");
    }
    // This still writes a header when nothing was held back.
    if (!mHeaderWritten && !writeHeaderWhenReady()) {
        return false;
    }
    int ret = av_write_trailer(mOutput.get());
    if (ret < 0) {
        return fail("Error writing the end of '" + mOut.path + "': " + ffmpegErrorText(ret));
    }
    if (mOutput->pb && !(mOutput->oformat->flags & AVFMT_NOFILE)) {
        // The file is closed here so that an error on closing fails the run.
        ret = avio_closep(&mOutput->pb);
        if (ret < 0) {
            return fail("Error closing '" + mOut.path + "': " + ffmpegErrorText(ret));
        }
    }
    return true;
}

void TranscodeJob::removePartialOutput()
{
    // Before the output context exists, nothing was written.
    if (!mOutput) {
        return;
    }
    const bool writesFiles = !(mOutput->oformat->flags & AVFMT_NOFILE);
    if (mOutput->pb && writesFiles) {
        // The file is closed before it is unlinked.
        avio_closep(&mOutput->pb);
    }
    if (writesFiles) {
        // A file that was a link, pipe or device before the run has no recorded identity, so it
        // stays.
        if (mCreatedFile) {
            removeIfStill(mOut.path, *mCreatedFile);
        }
        return;
    }
    // An image sequence: the pictures written are this run's; the one being written when it
    // failed only when no file of that name was there before.
    for (int64_t number = 1; number <= mPacketsWritten + 1; ++number) {
        if (number == mPacketsWritten + 1 && mNextPictureExisted) {
            break;
        }
        const std::string name = pictureName(number);
        if (const std::optional<FileIdentity> file = regularFileAt(name)) {
            removeIfStill(name, *file);
        }
    }
}
