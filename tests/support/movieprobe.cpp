/*
 * Opens a movie file with FFmpeg. `probe` reads the stream parameters, then every packet, to count
 * pictures and measure the sound. `pictures` decodes the best video stream frame by frame and
 * converts each frame to a Qt picture.
 */
#include "support/movieprobe.h"

#include <QImage>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <string>

namespace movieprobe {

Movie probe(const QString& path)
{
    Movie m;
    AVFormatContext* ctx = nullptr;
    const std::string p = path.toStdString();
    // When the file cannot be opened, every field keeps its default and `opened` stays false.
    if (avformat_open_input(&ctx, p.c_str(), nullptr, nullptr) < 0) {
        return m;
    }
    m.opened = true;
    m.format = QString::fromLatin1(ctx->iformat->name);
    avformat_find_stream_info(ctx, nullptr);
    int audioIndex = -1;
    // A later video stream overwrites an earlier one's fields; `audioIndex` ends on the last audio
    // stream.
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream* st = ctx->streams[i];
        const AVCodecParameters* par = st->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            m.videoCodec = QString::fromLatin1(avcodec_get_name(par->codec_id));
            const char* fmt = av_get_pix_fmt_name(AVPixelFormat(par->format));
            m.pixelFormat = fmt ? QString::fromLatin1(fmt) : QString();
            m.width = par->width;
            m.height = par->height;
            m.frameRate = av_q2d(st->avg_frame_rate);
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            m.audioCodec = QString::fromLatin1(avcodec_get_name(par->codec_id));
            m.audioRate = par->sample_rate;
            audioIndex = int(i);
        }
    }
    AVPacket* pkt = av_packet_alloc();
    int64_t audioDuration = 0;
    int64_t audioBytes = 0;
    while (av_read_frame(ctx, pkt) >= 0) {
        const AVStream* st = ctx->streams[pkt->stream_index];
        // Packets of every video stream are counted, but only those of the chosen audio stream.
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            ++m.videoFrames;
        } else if (pkt->stream_index == audioIndex) {
            ++m.audioPackets;
            audioDuration += pkt->duration;
            audioBytes += pkt->size;
        }
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    if (audioIndex >= 0) {
        const AVStream* st = ctx->streams[audioIndex];
        const AVCodecParameters* par = st->codecpar;
        // The bits per sample are known only for codecs with a fixed sample size. For 16-bit
        // stereo at 48000 Hz, 192000 bytes give 192000 / 2 / 2 / 48000 = 1 s.
        const int bytesPerSample = av_get_bits_per_sample(par->codec_id) / 8;
        if (bytesPerSample > 0 && par->sample_rate > 0) {
            // Plain PCM: the bytes say it exactly.
            m.audioSeconds =
                double(audioBytes) / bytesPerSample / par->ch_layout.nb_channels / par->sample_rate;
        } else {
            // Otherwise the packet durations, summed in the stream's time base, give the length.
            m.audioSeconds = double(audioDuration) * av_q2d(st->time_base);
        }
    }
    avformat_close_input(&ctx);
    return m;
}

std::vector<QImage> pictures(const QString& path)
{
    std::vector<QImage> pictures;
    AVFormatContext* ctx = nullptr;
    if (avformat_open_input(&ctx, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) {
        return pictures;
    }
    // Without stream information, or without a video stream, `stream` is -1 and nothing is
    // decoded.
    const int stream = avformat_find_stream_info(ctx, nullptr) >= 0
                           ? av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
                           : -1;
    const AVCodec* codec =
        stream >= 0 ? avcodec_find_decoder(ctx->streams[stream]->codecpar->codec_id) : nullptr;
    AVCodecContext* dec = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (dec && avcodec_parameters_to_context(dec, ctx->streams[stream]->codecpar) >= 0 &&
        avcodec_open2(dec, codec, nullptr) >= 0) {
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        // Takes every frame the decoder has ready, converts it to BGRA and keeps it in order.
        const auto drain = [&] {
            while (avcodec_receive_frame(dec, frame) >= 0) {
                // The scaler may write past the end of a row whose length is no multiple of its
                // vectors (a movie 360 pixels wide): it writes into a buffer padded for it, and the
                // picture is copied out of that.
                AVFrame* bgra = av_frame_alloc();
                bgra->width = frame->width;
                bgra->height = frame->height;
                bgra->format = AV_PIX_FMT_BGRA;
                QImage image;
                // When the buffer cannot be had, a null picture is kept in its place.
                if (av_frame_get_buffer(bgra, 64) >= 0) {
                    SwsContext* sws = sws_getContext(
                        frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                        frame->height, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
                    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, bgra->data,
                              bgra->linesize);
                    sws_freeContext(sws);
                    // BGRA bytes in memory match RGB32 on a little-endian machine, and the alpha
                    // byte is ignored. `copy` is needed because the buffer is freed just below.
                    image = QImage(bgra->data[0], bgra->width, bgra->height, bgra->linesize[0],
                                   QImage::Format_RGB32)
                                .copy();
                }
                av_frame_free(&bgra);
                pictures.push_back(image);
            }
        };
        while (av_read_frame(ctx, packet) >= 0) {
            if (packet->stream_index == stream && avcodec_send_packet(dec, packet) >= 0) {
                drain();
            }
            av_packet_unref(packet);
        }
        // A null packet puts the decoder into draining, so the frames it still held back come out
        // in the last `drain`.
        avcodec_send_packet(dec, nullptr);
        drain();
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
    avcodec_free_context(&dec);
    avformat_close_input(&ctx);
    return pictures;
}

} // namespace movieprobe
