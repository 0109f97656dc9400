/*
 * Feeds pictures from a provider to the demuxer as one raw-video stream that cannot seek. stream()
 * makes an I/O context whose read callback asks the provider for each picture in turn, packs it
 * into a byte buffer and copies it out piece by piece. demuxerOptions() gives the demuxer the
 * size, pixel format and rate of those bytes. convert() turns a QImage into a frame of that size
 * and format. The first read error is kept and returned by every later read.
 */
#include "recording/memorypicturesource.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>

namespace {

// Big enough that each read moves a good part of a picture.
constexpr int kStreamBufferBytes = 256 * 1024;

} // namespace

MemoryPictureSource::MemoryPictureSource(std::string name, int width, int height, AVPixelFormat format,
                                         AVRational rate, int64_t count, Provider provider)
    : m_name(std::move(name)), m_width(width), m_height(height), m_format(format), m_rate(rate),
      m_count(count), m_provider(std::move(provider))
{
}

MemoryPictureSource::~MemoryPictureSource()
{
    // Freed through the context, which points at the buffer currently in use.
    if (m_stream) {
        av_freep(&m_stream->buffer);
        avio_context_free(&m_stream);
    }
}

AVDictionary* MemoryPictureSource::demuxerOptions() const
{
    AVDictionary* options = nullptr;
    const std::string size = std::to_string(m_width) + "x" + std::to_string(m_height);
    const std::string rate = std::to_string(m_rate.num) + "/" + std::to_string(m_rate.den);
    av_dict_set(&options, "video_size", size.c_str(), 0);
    av_dict_set(&options, "pixel_format", av_get_pix_fmt_name(m_format), 0);
    av_dict_set(&options, "framerate", rate.c_str(), 0);
    // The pictures describe themselves: looking at more than the first would only hold pictures
    // back in memory while the transcoder probes.
    const int bytes = av_image_get_buffer_size(m_format, m_width, m_height, 1);
    // Probes one picture's bytes, at least 32; for example, 640 x 480 yuv420p gives 460800.
    av_dict_set(&options, "probesize", std::to_string(std::max(bytes, 32)).c_str(), 0);
    return options;
}

AVIOContext* MemoryPictureSource::stream()
{
    if (m_stream) {
        return m_stream;
    }
    auto* buffer = static_cast<unsigned char*>(av_malloc(kStreamBufferBytes));
    if (!buffer) {
        return nullptr;
    }
    // The zero write flag makes the context read-only. This object is the opaque pointer that
    // readPacket casts back, so the context must not outlive it.
    m_stream = avio_alloc_context(buffer, kStreamBufferBytes, 0, this, &MemoryPictureSource::readPacket,
                                  nullptr, nullptr);
    if (!m_stream) {
        av_free(buffer);
        return nullptr;
    }
    m_stream->seekable = 0;
    return m_stream;
}

int MemoryPictureSource::readPacket(void* opaque, uint8_t* buffer, int size)
{
    return static_cast<MemoryPictureSource*>(opaque)->read(buffer, size);
}

int MemoryPictureSource::read(uint8_t* buffer, int size)
{
    if (m_error != 0) {
        return m_error;
    }
    // A new picture is fetched only once the previous one has been fully copied out. At the start,
    // offset and size are both zero, so the first read fetches picture 0.
    if (m_offset == m_picture.size()) {
        if (m_next >= m_count) {
            return AVERROR_EOF;
        }
        const platform::FramePtr picture = m_provider(m_next++);
        // A picture of another size or format would break the fixed-size raw stream, so it fails
        // the read with an I/O error, as a null picture does.
        if (!picture || picture->width != m_width || picture->height != m_height ||
            picture->format != m_format) {
            m_error = AVERROR(EIO);
            return m_error;
        }
        const int bytes = av_image_get_buffer_size(m_format, m_width, m_height, 1);
        m_picture.resize(std::size_t(std::max(bytes, 0)));
        if (bytes <= 0 || av_image_copy_to_buffer(m_picture.data(), bytes, picture->data, picture->linesize,
                                                  m_format, m_width, m_height, 1) < 0) {
            m_error = AVERROR(EIO);
            return m_error;
        }
        m_offset = 0;
    }
    // Copies at most what is left of the current picture, so a read never spans two pictures;
    // 460800 bytes read with 262144-byte requests take two reads, 262144 then 198656.
    const std::size_t n = std::min(std::size_t(size), m_picture.size() - m_offset);
    std::memcpy(buffer, m_picture.data() + m_offset, n);
    m_offset += n;
    return int(n);
}

platform::FramePtr MemoryPictureSource::convert(const QImage& image) const
{
    if (image.isNull()) {
        return nullptr;
    }
    // Both 32-bit forms of the picture lie in memory as blue, green, red, alpha.
    const QImage source = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
                              ? image
                              : image.convertToFormat(QImage::Format_RGB32);
    // One scaler per thread, kept while the pictures keep their size.
    thread_local platform::SwsContextPtr scaler;
    // The thread's context is released into sws_getCachedContext, which reuses it when the
    // parameters match and otherwise frees it and makes a new one.
    SwsContext* ctx =
        sws_getCachedContext(scaler.release(), source.width(), source.height(), AV_PIX_FMT_BGRA, m_width,
                             m_height, m_format, SWS_BICUBIC, nullptr, nullptr, nullptr);
    scaler.reset(ctx);
    if (!ctx) {
        return nullptr;
    }
    platform::FramePtr frame(av_frame_alloc());
    if (!frame) {
        return nullptr;
    }
    frame->width = m_width;
    frame->height = m_height;
    frame->format = m_format;
    if (av_frame_get_buffer(frame.get(), 0) < 0) {
        return nullptr;
    }
    const uint8_t* planes[] = {source.constBits()};
    const int strides[] = {int(source.bytesPerLine())};
    // Fewer output rows than the frame's height means the scaling failed.
    if (sws_scale(ctx, planes, strides, 0, source.height(), frame->data, frame->linesize) != m_height) {
        return nullptr;
    }
    return frame;
}
