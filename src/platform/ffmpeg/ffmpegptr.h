#pragma once

// Owning pointers for the FFmpeg objects the media code uses, each freed by its own function.
// Every holder of an FFmpeg object takes its pointer from here: the sound conversion, the movie
// transcoder, the frame composers and the photo album.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <string>

namespace platform {

struct AVFormatInputDeleter
{
    void operator()(AVFormatContext* ctx) const { avformat_close_input(&ctx); }
};
struct AVFormatOutputDeleter
{
    void operator()(AVFormatContext* ctx) const
    {
        if (ctx && ctx->pb && !(ctx->oformat->flags & AVFMT_NOFILE)) {
            avio_closep(&ctx->pb);
        }
        avformat_free_context(ctx);
    }
};
struct AVCodecContextDeleter
{
    void operator()(AVCodecContext* ctx) const { avcodec_free_context(&ctx); }
};
struct AVFrameDeleter
{
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct AVPacketDeleter
{
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct AVFilterGraphDeleter
{
    void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
};
struct SwrContextDeleter
{
    void operator()(SwrContext* ctx) const { swr_free(&ctx); }
};
struct AVAudioFifoDeleter
{
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};
struct AVDictionaryDeleter
{
    void operator()(AVDictionary* dict) const { av_dict_free(&dict); }
};
struct SwsContextDeleter
{
    void operator()(SwsContext* ctx) const { sws_freeContext(ctx); }
};

using InputContextPtr = std::unique_ptr<AVFormatContext, AVFormatInputDeleter>;
using OutputContextPtr = std::unique_ptr<AVFormatContext, AVFormatOutputDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, AVCodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, AVFrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, AVPacketDeleter>;
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, AVFilterGraphDeleter>;
using SwrContextPtr = std::unique_ptr<SwrContext, SwrContextDeleter>;
using AudioFifoPtr = std::unique_ptr<AVAudioFifo, AVAudioFifoDeleter>;
using DictionaryPtr = std::unique_ptr<AVDictionary, AVDictionaryDeleter>;
using SwsContextPtr = std::unique_ptr<SwsContext, SwsContextDeleter>;

// FFmpeg's error text for a negative return code.
inline std::string ffmpegErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

} // namespace platform
