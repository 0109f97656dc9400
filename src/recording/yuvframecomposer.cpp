/*
 * Builds movie frames in planar YUV 4:2:0. decodeScaled reads a JPEG file, decodes it with a
 * per-thread MJPEG decoder, and scales it to the target size with a per-thread cached scaler into
 * limited range. overlayFrom converts an RGB image once into per-pixel Y, U, V and alpha arrays
 * using the same limited-range BT.601 coefficients. blend mixes such an overlay into a frame at a
 * position and opacity, clipped to the frame. Decoder and scaler are thread_local, so each calling
 * thread owns its own pair and no calls share them.
 */
#include "recording/yuvframecomposer.h"

#include <QFile>

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <memory>

namespace yuvframecomposer {

namespace {

std::uint8_t clampByte(int value)
{
    // Guards the narrowing to a byte: the fixed-point sums are cast only after being held to
    // 0..255.
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// One JPEG decoder per thread, kept for the pictures after.
AVCodecContext* jpegDecoder()
{
    thread_local platform::CodecContextPtr decoder;
    // tried is set before opening, so a failed open is not retried on this thread; every later
    // call then gets null, and decodeScaled returns null.
    thread_local bool tried = false;
    if (!tried) {
        tried = true;
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
        platform::CodecContextPtr ctx(codec ? avcodec_alloc_context3(codec) : nullptr);
        if (ctx) {
            // One decoding thread per context; each calling thread has its own context.
            ctx->thread_count = 1;
            if (avcodec_open2(ctx.get(), codec, nullptr) >= 0) {
                decoder = std::move(ctx);
            }
        }
    }
    return decoder.get();
}

} // namespace

Overlay overlayFrom(const QImage& image)
{
    Overlay o;
    if (image.isNull()) {
        return o;
    }
    // ARGB32 has straight (not premultiplied) alpha and one QRgb per pixel, which is what the
    // per-pixel colour formulas below read.
    const QImage plain = image.convertToFormat(QImage::Format_ARGB32);
    o.width = plain.width();
    o.height = plain.height();
    // The product is taken in size_t so large pictures do not overflow int.
    const auto n = std::size_t(o.width) * std::size_t(o.height);
    o.y.resize(n);
    o.u.resize(n);
    o.v.resize(n);
    o.alpha.resize(n);
    for (int row = 0; row < o.height; ++row) {
        const auto* line = reinterpret_cast<const QRgb*>(plain.constScanLine(row));
        for (int x = 0; x < o.width; ++x) {
            const std::size_t i = std::size_t(row) * std::size_t(o.width) + std::size_t(x);
            const int r = qRed(line[x]), g = qGreen(line[x]), b = qBlue(line[x]);
            // ITU-R BT.601 in limited range, as the scaler converts the pictures themselves.
            o.y[i] = clampByte(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
            o.u[i] = clampByte(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
            o.v[i] = clampByte(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
            o.alpha[i] = std::uint8_t(qAlpha(line[x]));
        }
    }
    return o;
}

platform::FramePtr decodeScaled(const QString& path, QSize size, QSize* fullSize)
{
    AVCodecContext* decoder = jpegDecoder();
    QFile file(path);
    if (!decoder || !file.open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    const QByteArray bytes = file.readAll();
    // Rejects files too short or not starting with the JPEG start-of-image marker before the
    // decoder sees them.
    if (bytes.size() < 4 || uchar(bytes[0]) != 0xFF || uchar(bytes[1]) != 0xD8) {
        return nullptr;
    }
    platform::PacketPtr packet(av_packet_alloc());
    platform::FramePtr decoded(av_frame_alloc());
    if (!packet || !decoded || av_new_packet(packet.get(), int(bytes.size())) < 0) {
        return nullptr;
    }
    std::copy(bytes.begin(), bytes.end(), packet->data);
    // After a failure the decoder is flushed, because the same context is reused for the next
    // picture on this thread.
    if (avcodec_send_packet(decoder, packet.get()) < 0 || avcodec_receive_frame(decoder, decoded.get()) < 0) {
        avcodec_flush_buffers(decoder);
        return nullptr;
    }
    // Bilinear: the medium quality a movie of this size needs, at half the work of bicubic.
    // JPEG pictures are of full range: the scaler is told so directly rather than through the
    // old full-range formats it warns about.
    AVPixelFormat format = AVPixelFormat(decoded->format);
    bool fullRange = decoded->color_range == AVCOL_RANGE_JPEG;
    // Each deprecated full-range J format is swapped for its plain twin, with the full range kept
    // in fullRange instead.
    for (const auto& [jpeg, plain] : {std::pair{AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV420P},
                                      std::pair{AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUV422P},
                                      std::pair{AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_YUV444P},
                                      std::pair{AV_PIX_FMT_YUVJ440P, AV_PIX_FMT_YUV440P},
                                      std::pair{AV_PIX_FMT_YUVJ411P, AV_PIX_FMT_YUV411P}}) {
        if (format == jpeg) {
            format = plain;
            fullRange = true;
        }
    }
    thread_local platform::SwsContextPtr scaler;
    // The cached scaler is released into sws_getCachedContext, which reuses it when the parameters
    // match or frees it and returns a new one. The result, null included, is taken back into the
    // owning pointer.
    SwsContext* ctx =
        sws_getCachedContext(scaler.release(), decoded->width, decoded->height, format, size.width(),
                             size.height(), AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    scaler.reset(ctx);
    if (ctx) {
        int* inverse = nullptr;
        int* table = nullptr;
        int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
        // The source range is changed only when it differs from the picture's. The destination
        // range is passed as 0, limited, to match overlayFrom.
        if (sws_getColorspaceDetails(ctx, &inverse, &srcRange, &table, &dstRange, &brightness, &contrast,
                                     &saturation) >= 0 &&
            srcRange != int(fullRange)) {
            sws_setColorspaceDetails(ctx, inverse, int(fullRange), table, 0, brightness, contrast,
                                     saturation);
        }
    }
    platform::FramePtr out(av_frame_alloc());
    if (!ctx || !out) {
        return nullptr;
    }
    out->width = size.width();
    out->height = size.height();
    out->format = AV_PIX_FMT_YUV420P;
    // sws_scale returns the number of output rows written, so anything other than the full height
    // counts as failure.
    if (av_frame_get_buffer(out.get(), 0) < 0 ||
        sws_scale(ctx, decoded->data, decoded->linesize, 0, decoded->height, out->data, out->linesize) !=
            size.height()) {
        return nullptr;
    }
    // fullSize is written only on success and may be null.
    if (fullSize) {
        *fullSize = QSize(decoded->width, decoded->height);
    }
    return out;
}

void blend(AVFrame* frame, const Overlay& overlay, QPoint at, float opacity)
{
    // Opacity becomes a weight from 0 to 256; for example, 0.5 gives 128.
    const int weight = int(std::lround(std::clamp(opacity, 0.0f, 1.0f) * 256));
    if (weight == 0 || overlay.width == 0) {
        return;
    }
    // Clips the overlay to the frame. For example, at.x = -10 with width 50 gives x0 = 0 and x1 =
    // 40, so only the overlay's right 40 columns are drawn.
    const int x0 = std::max(0, at.x()), x1 = std::min(frame->width, at.x() + overlay.width);
    const int y0 = std::max(0, at.y()), y1 = std::min(frame->height, at.y() + overlay.height);
    if (x0 >= x1 || y0 >= y1) {
        return;
    }
    // Luma: every pixel; alpha times opacity, in 1/65536ths.
    for (int y = y0; y < y1; ++y) {
        std::uint8_t* dst = frame->data[0] + std::ptrdiff_t(y) * frame->linesize[0];
        const std::size_t row = std::size_t(y - at.y()) * std::size_t(overlay.width);
        for (int x = x0; x < x1; ++x) {
            const std::size_t i = row + std::size_t(x - at.x());
            // a reaches at most 255 × 256 = 65280, hence that divisor: full alpha at full opacity
            // replaces the pixel outright, and 32640 is half the divisor for rounding.
            const int a = overlay.alpha[i] * weight;
            if (a != 0) {
                dst[x] = std::uint8_t((dst[x] * (65280 - a) + overlay.y[i] * a + 32640) / 65280);
            }
        }
    }
    // Chroma: each sample covers two by two pixels; the overlay's part of them is blended by
    // its mean alpha, its colour weighted by alpha.
    for (int cy = y0 / 2; cy <= (y1 - 1) / 2; ++cy) {
        std::uint8_t* du = frame->data[1] + std::ptrdiff_t(cy) * frame->linesize[1];
        std::uint8_t* dv = frame->data[2] + std::ptrdiff_t(cy) * frame->linesize[2];
        for (int cx = x0 / 2; cx <= (x1 - 1) / 2; ++cx) {
            int sumA = 0, sumU = 0, sumV = 0;
            for (int y = 2 * cy; y < 2 * cy + 2; ++y) {
                for (int x = 2 * cx; x < 2 * cx + 2; ++x) {
                    // Pixels of the 2 × 2 block outside the clipped area add nothing, so at edges
                    // they act as fully transparent in the mean.
                    if (x < x0 || x >= x1 || y < y0 || y >= y1) {
                        continue;
                    }
                    const std::size_t i =
                        std::size_t(y - at.y()) * std::size_t(overlay.width) + std::size_t(x - at.x());
                    const int a = overlay.alpha[i];
                    sumA += a;
                    sumU += a * overlay.u[i];
                    sumV += a * overlay.v[i];
                }
            }
            if (sumA == 0) {
                continue;
            }
            // Mean alpha of the four pixels times opacity, in 1/65280ths.
            const int a = sumA * weight / 4;
            // Alpha-weighted mean chroma, rounded to nearest.
            const int u = (sumU + sumA / 2) / sumA;
            const int v = (sumV + sumA / 2) / sumA;
            du[cx] = std::uint8_t((du[cx] * (65280 - a) + u * a + 32640) / 65280);
            dv[cx] = std::uint8_t((dv[cx] * (65280 - a) + v * a + 32640) / 65280);
        }
    }
}

} // namespace yuvframecomposer
