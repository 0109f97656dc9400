/*
 * Converts a sound file into another audio format with FFmpeg's libraries. GetFormatFromInputFile
 * describes the input, and ConstructOutputFormatFromArgs derives an output description from it.
 * ConvertFile then picks an encoder and a container and runs a Conversion. The Conversion decodes
 * packets, resamples them into an audio FIFO in the encoder's format, cuts the FIFO into
 * encoder-sized frames, encodes them and muxes the packets. Its stages share the contexts it owns
 * and must run in order: openInput, then openOutput (which reads the decoder's rate and layout),
 * then copy. Failures come back as a failure Result carrying the recorded message.
 */
#include "engine/convertaudioutils.h"

#include "platform/ffmpeg/ffmpegptr.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

// Maps only the three format ids to codecs. Linear PCM always maps to 16-bit little-endian here,
// so encoderFor handles the other depths and byte orders. Any other id gives AV_CODEC_ID_NONE,
// which ConvertFile and IsAudioEncoderAvailable read as "no encoder".
AVCodecID codecFor(uint32_t formatId)
{
    switch (formatId) {
    case ConvertAudioUtils::kFormatAAC:
        return AV_CODEC_ID_AAC;
    case ConvertAudioUtils::kFormatLinearPCM:
        return AV_CODEC_ID_PCM_S16LE;
    case ConvertAudioUtils::kFormatIMA4:
        return AV_CODEC_ID_ADPCM_IMA_QT;
    default:
        return AV_CODEC_ID_NONE;
    }
}

// One conversion: input decoded, resampled to the encoder's sample format, encoded, muxed.
class Conversion
{
  public:
    // The muxer name is stored as a pointer, not copied; ConvertFile passes string literals, which
    // outlive the object.
    Conversion(const std::string& in, const std::string& out, const char* muxer, AVCodecID codec,
               const AudioStreamDescription& format, int64_t bitRate)
        : mIn(in), mOut(out), mMuxer(muxer), mCodec(codec), mFormat(format), mBitRate(bitRate)
    {
    }

    bool run()
    {
        // The && chain stops at the first stage that fails, so later stages never see a
        // half-opened context.
        const bool ok = openInput() && openOutput() && copy();
        if (!ok) {
            // On failure the output context is released first. The file is then removed only if
            // avio_open created it (mCreated), so a failure before that point leaves any existing
            // file at that path untouched. Errors from the removal are swallowed through the
            // error_code overload.
            mOutput.reset();
            if (mCreated) {
                std::error_code ec;
                std::filesystem::remove(mOut, ec);
            }
        }
        return ok;
    }
    const std::string& error() const { return mError; }

  private:
    // Appends FFmpeg's text for a nonzero code and returns false, so callers can write `return
    // fail(...)`. A code of 0 gives the bare message, which is what happens when a call succeeded
    // but returned a null object.
    bool fail(const std::string& what, int code = 0)
    {
        mError = code ? what + ": " + platform::ffmpegErrorText(code) : what;
        return false;
    }

    bool openInput()
    {
        AVFormatContext* raw = nullptr;
        // avformat_open_input frees the context itself when it fails, so ownership passes to
        // mInput only after success.
        int ret = avformat_open_input(&raw, mIn.c_str(), nullptr, nullptr);
        if (ret < 0) {
            return fail("AudioFileOpen " + mIn, ret);
        }
        mInput.reset(raw);
        if ((ret = avformat_find_stream_info(raw, nullptr)) < 0) {
            return fail("couldn't get file's data format", ret);
        }
        const AVCodec* decoder = nullptr;
        mStream = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        if (mStream < 0 || !decoder) {
            return fail("Cannot play any of the formats in this file");
        }
        mDecoder.reset(avcodec_alloc_context3(decoder));
        if (!mDecoder || avcodec_parameters_to_context(mDecoder.get(), raw->streams[mStream]->codecpar) < 0) {
            return fail("couldn't get decoder");
        }
        // The decoder needs the stream's time base to interpret packet timestamps.
        mDecoder->pkt_timebase = raw->streams[mStream]->time_base;
        if ((ret = avcodec_open2(mDecoder.get(), decoder, nullptr)) < 0) {
            return fail("ExtAudioFileOpen", ret);
        }
        // An unspecified channel order is replaced with the default layout for the same count, so
        // the resampler and the encoder work with a known layout.
        if (mDecoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
            const int channels = mDecoder->ch_layout.nb_channels;
            av_channel_layout_uninit(&mDecoder->ch_layout);
            av_channel_layout_default(&mDecoder->ch_layout, channels);
        }
        return true;
    }

    bool openOutput()
    {
        const AVCodec* encoder = avcodec_find_encoder(mCodec);
        if (!encoder) {
            return fail("no encoder for the output format");
        }
        AVFormatContext* raw = nullptr;
        int ret = avformat_alloc_output_context2(&raw, nullptr, mMuxer, mOut.c_str());
        if (ret < 0 || !raw) {
            return fail("ExtAudioFileCreateNew", ret);
        }
        mOutput.reset(raw);
        mEncoder.reset(avcodec_alloc_context3(encoder));
        if (!mEncoder) {
            return fail("out of memory");
        }
        // Worked example: with sampleRate 22050 and bitRate 0, the encoder runs at 22050. With
        // bitRate 128000, it runs at the decoder's rate whatever sampleRate says.
        AVCodecContext* enc = mEncoder.get();
        // A bit rate of its own leaves the rate to the input.
        enc->sample_rate =
            mFormat.sampleRate > 0 && mBitRate == 0 ? int(mFormat.sampleRate) : mDecoder->sample_rate;
        if (mBitRate > 0) {
            enc->bit_rate = mBitRate;
        }
        // A differing channel count gets the default layout for that count; for example, a stereo
        // input with channelsPerFrame 1 becomes mono. Otherwise the decoder's layout is copied as
        // is.
        if (mFormat.channelsPerFrame > 0 &&
            int(mFormat.channelsPerFrame) != mDecoder->ch_layout.nb_channels) {
            av_channel_layout_default(&enc->ch_layout, int(mFormat.channelsPerFrame));
        } else if ((ret = av_channel_layout_copy(&enc->ch_layout, &mDecoder->ch_layout)) < 0) {
            return fail("channel layout", ret);
        }
        // The encoder's first listed sample format is used, falling back to S16 when it lists
        // none. The resampler then converts into whatever was chosen.
        enc->sample_fmt = encoder->sample_fmts ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        // A time base of one over the sample rate makes pts count samples, which is how mNextPts
        // advances.
        enc->time_base = AVRational{1, enc->sample_rate};
        // Containers that want codec extradata in the header, such as MP4, need the encoder to
        // produce a global header.
        if (raw->oformat->flags & AVFMT_GLOBALHEADER) {
            enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        if ((ret = avcodec_open2(enc, encoder, nullptr)) < 0) {
            return fail("ExtAudioFileSetProperty outFile, kExtAudioFileProperty_ClientDataFormat", ret);
        }
        // Parameters are copied only after avcodec_open2, so any extradata the encoder created
        // reaches the stream.
        AVStream* st = avformat_new_stream(raw, nullptr);
        if (!st || avcodec_parameters_from_context(st->codecpar, enc) < 0) {
            return fail("ExtAudioFileCreateNew");
        }
        st->time_base = enc->time_base;
        mOutStream = st;

        SwrContext* swr = nullptr;
        ret = swr_alloc_set_opts2(&swr, &enc->ch_layout, enc->sample_fmt, enc->sample_rate,
                                  &mDecoder->ch_layout, mDecoder->sample_fmt, mDecoder->sample_rate, 0,
                                  nullptr);
        // The context is handed over even when the allocation reported an error, so whatever was
        // allocated is freed with the Conversion.
        mResampler.reset(swr);
        if (ret < 0 || (ret = swr_init(swr)) < 0) {
            return fail("converter", ret);
        }
        // The FIFO starts with room for one sample and grows as av_audio_fifo_write needs.
        mFifo.reset(av_audio_fifo_alloc(enc->sample_fmt, enc->ch_layout.nb_channels, 1));
        if (!mFifo) {
            return fail("out of memory");
        }
        if ((ret = avio_open(&raw->pb, mOut.c_str(), AVIO_FLAG_WRITE)) < 0) {
            return fail("ExtAudioFileCreateNew " + mOut, ret);
        }
        // Set only once the file exists on disk; run relies on it to decide whether to delete the
        // file.
        mCreated = true;
        if ((ret = avformat_write_header(raw, nullptr)) < 0) {
            return fail("ExtAudioFileCreateNew", ret);
        }
        return true;
    }

    bool copy()
    {
        platform::PacketPtr packet(av_packet_alloc());
        platform::FramePtr frame(av_frame_alloc());
        if (!packet || !frame) {
            return fail("out of memory");
        }
        for (;;) {
            int ret = av_read_frame(mInput.get(), packet.get());
            // Any read error, not only end of file, is treated as the end of input; the decoder is
            // then drained with a null packet.
            const bool atEnd = ret < 0;
            if (!atEnd && packet->stream_index != mStream) {
                av_packet_unref(packet.get());
                continue;
            }
            ret = avcodec_send_packet(mDecoder.get(), atEnd ? nullptr : packet.get());
            av_packet_unref(packet.get());
            // Invalid data is tolerated so that a damaged packet is skipped instead of ending the
            // conversion.
            if (ret < 0 && ret != AVERROR_EOF && ret != AVERROR_INVALIDDATA) {
                return fail("ExtAudioFileRead", ret);
            }
            // Each decoded frame is resampled into the FIFO, and whole encoder frames are encoded
            // at once, so the FIFO never holds more than one frame plus a remainder.
            while ((ret = avcodec_receive_frame(mDecoder.get(), frame.get())) >= 0) {
                const bool ok = resample(frame.get());
                av_frame_unref(frame.get());
                if (!ok || !encodeFromFifo(false)) {
                    return false;
                }
            }
            // EAGAIN means the decoder wants more input, and EOF means it is fully drained.
            // Anything else apart from invalid data is fatal.
            if (ret != AVERROR(EAGAIN) && ret != AVERROR_EOF && ret != AVERROR_INVALIDDATA) {
                return fail("ExtAudioFileRead", ret);
            }
            if (atEnd) {
                break;
            }
        }
        // What the resampler still holds, then the encoder's tail.
        if (!resample(nullptr) || !encodeFromFifo(true) || !encode(nullptr)) {
            return false;
        }
        int ret = av_write_trailer(mOutput.get());
        if (ret < 0) {
            return fail("ExtAudioFileWrite", ret);
        }
        // Closing the output explicitly makes a failed final flush fail the conversion.
        if ((ret = avio_closep(&mOutput->pb)) < 0) {
            return fail("ExtAudioFileDispose", ret);
        }
        return true;
    }

    bool resample(const AVFrame* in)
    {
        // A null input flushes the samples the resampler holds back. swr_get_out_samples bounds
        // what it can emit: for 1024 samples from 44100 to 22050, that is about 512 plus any
        // delay.
        const int inSamples = in ? in->nb_samples : 0;
        const int capacity = swr_get_out_samples(mResampler.get(), inSamples);
        // Nothing can come out, so there is nothing to allocate or write.
        if (capacity <= 0) {
            return true;
        }
        uint8_t** planes = nullptr;
        // A scratch buffer in the encoder's layout, allocated and freed on every call.
        int ret = av_samples_alloc_array_and_samples(&planes, nullptr, mEncoder->ch_layout.nb_channels,
                                                     capacity, mEncoder->sample_fmt, 0);
        if (ret < 0) {
            return fail("out of memory");
        }
        ret = swr_convert(mResampler.get(), planes, capacity,
                          in ? const_cast<const uint8_t**>(in->extended_data) : nullptr, inSamples);
        // A short write to the FIFO is reported as out of memory.
        if (ret > 0 && av_audio_fifo_write(mFifo.get(), reinterpret_cast<void**>(planes), ret) < ret) {
            ret = AVERROR(ENOMEM);
        }
        av_freep(&planes[0]);
        av_freep(&planes);
        // Gives true on success, and otherwise records the error and gives false.
        return ret >= 0 || fail("converter", ret);
    }

    bool encodeFromFifo(bool drain)
    {
        // Codecs that report no fixed frame size (frame_size 0) are fed 4096 samples at a time.
        const int frameSize = mEncoder->frame_size > 0 ? mEncoder->frame_size : 4096;
        // Example: with 2500 samples queued and frameSize 1024, two frames are sent and 452
        // samples stay queued. With drain set, a third frame of 452 follows.
        while (av_audio_fifo_size(mFifo.get()) >= frameSize ||
               (drain && av_audio_fifo_size(mFifo.get()) > 0)) {
            const int n = std::min(frameSize, av_audio_fifo_size(mFifo.get()));
            platform::FramePtr frame(av_frame_alloc());
            if (!frame) {
                return fail("out of memory");
            }
            frame->nb_samples = n;
            frame->format = mEncoder->sample_fmt;
            frame->sample_rate = mEncoder->sample_rate;
            if (av_channel_layout_copy(&frame->ch_layout, &mEncoder->ch_layout) < 0 ||
                av_frame_get_buffer(frame.get(), 0) < 0 ||
                av_audio_fifo_read(mFifo.get(), reinterpret_cast<void**>(frame->data), n) < n) {
                return fail("out of memory");
            }
            // pts counts samples, so the frame's timestamp is the total of all samples sent before
            // it.
            frame->pts = mNextPts;
            mNextPts += n;
            if (!encode(frame.get())) {
                return false;
            }
        }
        return true;
    }

    bool encode(const AVFrame* frame)
    {
        // A null frame puts the encoder into draining. EOF is tolerated because the encoder may
        // already be draining.
        int ret = avcodec_send_frame(mEncoder.get(), frame);
        if (ret < 0 && ret != AVERROR_EOF) {
            return fail("ExtAudioFileWrite", ret);
        }
        platform::PacketPtr packet(av_packet_alloc());
        // Each packet is rescaled because avformat_write_header may have changed the stream's time
        // base. av_interleaved_write_frame takes the packet's data, leaving it ready for the next
        // receive.
        while ((ret = avcodec_receive_packet(mEncoder.get(), packet.get())) >= 0) {
            av_packet_rescale_ts(packet.get(), mEncoder->time_base, mOutStream->time_base);
            packet->stream_index = mOutStream->index;
            ret = av_interleaved_write_frame(mOutput.get(), packet.get());
            if (ret < 0) {
                return fail("ExtAudioFileWrite", ret);
            }
        }
        // EAGAIN means the encoder wants more input, and EOF means it is fully drained; anything
        // else is an error.
        return ret == AVERROR(EAGAIN) || ret == AVERROR_EOF || fail("ExtAudioFileWrite", ret);
    }

    std::string mIn, mOut;
    const char* mMuxer;
    AVCodecID mCodec;
    AudioStreamDescription mFormat;
    int64_t mBitRate;
    std::string mError;
    // True once avio_open has created the output file, which tells run it may delete it.
    bool mCreated = false;
    int mStream = -1;
    // The next frame's timestamp, in samples, at the encoder's time base.
    int64_t mNextPts = 0;
    platform::InputContextPtr mInput;
    platform::OutputContextPtr mOutput;
    platform::CodecContextPtr mDecoder;
    platform::CodecContextPtr mEncoder;
    platform::SwrContextPtr mResampler;
    platform::AudioFifoPtr mFifo;
    // Owned by mOutput and valid only while mOutput lives.
    AVStream* mOutStream = nullptr;
};

bool isLinearPCM(AVCodecID id)
{
    // Uses the layout of FFmpeg's codec id enum, where the PCM ids form one block starting at
    // PCM_S16LE and ending just before ADPCM_IMA_QT. Every id in that range, including the float
    // and companded ones, counts as linear PCM.
    return id >= AV_CODEC_ID_PCM_S16LE && id < AV_CODEC_ID_ADPCM_IMA_QT;
}

uint32_t formatIdFor(AVCodecID id)
{
    if (isLinearPCM(id)) {
        return ConvertAudioUtils::kFormatLinearPCM;
    }
    switch (id) {
    case AV_CODEC_ID_AAC:
        return ConvertAudioUtils::kFormatAAC;
    case AV_CODEC_ID_ADPCM_IMA_QT:
        return ConvertAudioUtils::kFormatIMA4;
    default:
        // Any other codec comes back as its raw codec id rather than one of the three constants.
        return uint32_t(id);
    }
}

// The encoder for an output format: linear PCM in the byte order and size the format gives.
AVCodecID encoderFor(const AudioStreamDescription& format)
{
    if (format.formatId != ConvertAudioUtils::kFormatLinearPCM) {
        return codecFor(format.formatId);
    }
    // Big-endian is chosen only when the flags equal kFlagsBigEndianPCM exactly; any other value
    // gives little-endian. Depths other than 8, 24 and 32 fall to 16; for example, 20 bits gives
    // 16-bit. 8-bit is signed whatever the flags say.
    const bool big = format.formatFlags == ConvertAudioUtils::kFlagsBigEndianPCM;
    switch (format.bitsPerChannel) {
    case 8:
        return AV_CODEC_ID_PCM_S8;
    case 24:
        return big ? AV_CODEC_ID_PCM_S24BE : AV_CODEC_ID_PCM_S24LE;
    case 32:
        return big ? AV_CODEC_ID_PCM_S32BE : AV_CODEC_ID_PCM_S32LE;
    default:
        return big ? AV_CODEC_ID_PCM_S16BE : AV_CODEC_ID_PCM_S16LE;
    }
}

} // namespace

platform::Result<AudioStreamDescription> GetFormatFromInputFile(const std::string& inputPath)
{
    AVFormatContext* raw = nullptr;
    int ret = avformat_open_input(&raw, inputPath.c_str(), nullptr, nullptr);
    if (ret < 0) {
        return platform::failure(QStringLiteral("AudioFileOpen %1: %2")
                                     .arg(QString::fromStdString(inputPath),
                                          QString::fromStdString(platform::ffmpegErrorText(ret))));
    }
    // From here on the input context is freed on every return.
    platform::InputContextPtr input(raw);
    if ((ret = avformat_find_stream_info(raw, nullptr)) < 0) {
        return platform::failure(QStringLiteral("couldn't get file's data format"));
    }
    const AVCodec* decoder = nullptr;
    const int stream = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder) {
        return platform::failure(QStringLiteral("Cannot play any of the formats in this file"));
    }
    const AVCodecParameters* par = raw->streams[stream]->codecpar;
    AudioStreamDescription d;
    d.sampleRate = par->sample_rate;
    d.formatId = formatIdFor(par->codec_id);
    d.channelsPerFrame = uint32_t(par->ch_layout.nb_channels);
    if (isLinearPCM(par->codec_id)) {
        // Example: stereo 16-bit gives bytesPerFrame 2 × 16 / 8 = 4, with one frame per packet.
        d.bitsPerChannel = uint32_t(av_get_bits_per_sample(par->codec_id));
        d.bytesPerFrame = d.channelsPerFrame * d.bitsPerChannel / 8;
        d.bytesPerPacket = d.bytesPerFrame;
        d.framesPerPacket = 1;
        const AVCodecDescriptor* desc = avcodec_descriptor_get(par->codec_id);
        // Byte order is read from the codec's short name, which ends in "be" for big-endian PCM,
        // such as pcm_s16be.
        const bool big = desc && desc->name && std::string(desc->name).ends_with("be");
        d.formatFlags =
            big ? ConvertAudioUtils::kFlagsBigEndianPCM : ConvertAudioUtils::kFlagsLittleEndianPCM;
    } else {
        // Compressed formats carry only frames per packet, with negative sizes clamped to 0. The
        // byte fields stay 0.
        d.framesPerPacket = uint32_t(std::max(par->frame_size, 0));
    }
    return d;
}

platform::Result<ConvertFormats> ConstructOutputFormatFromArgs(const std::string& inputPath,
                                                               uint32_t fileType, uint32_t formatId,
                                                               double sampleRate, int pcmBitDepth)
{
    auto input = GetFormatFromInputFile(inputPath);
    if (!input) {
        return std::unexpected(input.error());
    }
    const bool pcmInput = input->formatId == ConvertAudioUtils::kFormatLinearPCM;
    // The sample rate argument is read only here; once a format id is given, the output always
    // keeps the input's rate.
    if (formatId == 0) {
        if (sampleRate > 0) {
            // The input's format, at another rate.
            AudioStreamDescription output = *input;
            output.sampleRate = sampleRate;
            return ConvertFormats{*input, output};
        }
        // Example: a linear PCM input with format 0 and no rate becomes IMA4, while an AAC input
        // becomes linear PCM.
        formatId = pcmInput ? ConvertAudioUtils::kFormatIMA4 : ConvertAudioUtils::kFormatLinearPCM;
    }
    AudioStreamDescription output;
    output.formatId = formatId;
    output.sampleRate = input->sampleRate;
    output.channelsPerFrame = input->channelsPerFrame;
    if (formatId == ConvertAudioUtils::kFormatLinearPCM) {
        output.bitsPerChannel = uint32_t(pcmBitDepth > 0 ? pcmBitDepth : 16);
        // Example: 2 channels at 24 bits gives 6 bytes per frame.
        output.bytesPerFrame = output.channelsPerFrame * output.bitsPerChannel / 8;
        output.bytesPerPacket = output.bytesPerFrame;
        output.framesPerPacket = 1;
        // WAVE takes little-endian PCM; every other file type takes big-endian.
        output.formatFlags = fileType == ConvertAudioUtils::kFileTypeWAVE
                                 ? ConvertAudioUtils::kFlagsLittleEndianPCM
                                 : ConvertAudioUtils::kFlagsBigEndianPCM;
        return ConvertFormats{*input, output};
    }
    // The encoder fills in what a packet holds.
    const AVCodec* encoder = avcodec_find_encoder(codecFor(formatId));
    // Only the encoder's presence is checked; none of its properties are read.
    if (!encoder) {
        return platform::failure(QStringLiteral("AudioFormatGetProperty kAudioFormatProperty_FormatInfo"));
    }
    // Fixed packet geometry per format: AAC uses 1024 frames, and IMA4 uses 64 frames in 34 bytes
    // per channel, so a stereo IMA4 packet is 68 bytes. Other formats leave these fields 0.
    output.framesPerPacket = formatId == ConvertAudioUtils::kFormatAAC    ? 1024u
                             : formatId == ConvertAudioUtils::kFormatIMA4 ? 64u
                                                                          : 0u;
    output.bytesPerPacket = formatId == ConvertAudioUtils::kFormatIMA4 ? 34u * output.channelsPerFrame : 0u;
    return ConvertFormats{*input, output};
}

platform::Result<void> ConvertFile(const std::string& inputPath, const AudioStreamDescription& inputFormat,
                                   const std::string& outputPath, uint32_t fileType,
                                   const AudioStreamDescription& outputFormat, int64_t bitRate)
{
    // The input format is only checked for a channel count; Conversion reopens the input file and
    // reads its real format.
    if (inputFormat.channelsPerFrame == 0 || outputFormat.formatId == 0) {
        return platform::failure(
            QStringLiteral("ExtAudioFileSetProperty inFile, kExtAudioFileProperty_ClientDataFormat"));
    }
    const AVCodecID codec = encoderFor(outputFormat);
    if (codec == AV_CODEC_ID_NONE) {
        return platform::failure(QStringLiteral("ExtAudioFileCreateNew: no encoder for the output format"));
    }
    // A CAF file cannot hold AAC here: AAC goes into an MP4 audio file.
    const char* muxer = codec == AV_CODEC_ID_AAC                       ? "ipod"
                        : fileType == ConvertAudioUtils::kFileTypeWAVE ? "wav"
                                                                       : "caf";
    // The file type only chooses between wav and caf; the output format's rate, channels and PCM
    // flags decide the rest.
    Conversion conversion(inputPath, outputPath, muxer, codec, outputFormat, bitRate);
    if (!conversion.run()) {
        return platform::failure(QString::fromStdString(conversion.error()));
    }
    return {};
}

namespace {

platform::Result<void> convertTo(const std::string& in, const std::string& out, uint32_t fileType,
                                 uint32_t formatId, int pcmBitDepth)
{
    // A rate of 0 keeps the input's rate, and bit rate 0 leaves the encoder's default bit rate.
    auto formats = ConstructOutputFormatFromArgs(in, fileType, formatId, 0, pcmBitDepth);
    if (!formats) {
        return std::unexpected(formats.error());
    }
    return ConvertFile(in, formats->input, out, fileType, formats->output, 0);
}

} // namespace

platform::Result<void> ConvertAudioUtils::ConvertToAAC(const std::string& inputPath,
                                                       const std::string& outputPath)
{
    // The 16-bit depth is ignored for AAC, since only the linear PCM branch reads it. The CAF file
    // type is overridden by the AAC container choice in ConvertFile.
    return convertTo(inputPath, outputPath, kFileTypeCAF, kFormatAAC, 16);
}

platform::Result<void> ConvertAudioUtils::ConvertToWAV(const std::string& inputPath,
                                                       const std::string& outputPath)
{
    // A depth of 0 means 16-bit, and WAVE makes it little-endian.
    return convertTo(inputPath, outputPath, kFileTypeWAVE, kFormatLinearPCM, 0);
}

bool ConvertAudioUtils::IsAACAudioEncoderAvailable()
{
    return IsAudioEncoderAvailable(kFormatAAC);
}

bool ConvertAudioUtils::IsAudioEncoderAvailable(uint32_t formatId)
{
    const AVCodecID id = codecFor(formatId);
    // Linear PCM is checked only for the 16-bit little-endian encoder that codecFor names.
    return id != AV_CODEC_ID_NONE && avcodec_find_encoder(id) != nullptr;
}
