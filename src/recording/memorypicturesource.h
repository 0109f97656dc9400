#pragma once

#include "platform/ffmpeg/ffmpegptr.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
}

struct AVIOContext;

// Pictures of one size and pixel format handed to the transcoder in memory, in order, as they
// are made: the transcoder reads them as a stream of raw video, so that nothing is compressed
// into picture files only to be decoded again. The transcoder takes the input whose name on its
// command line is `name()` from here.
class MemoryPictureSource
{
  public:
    // Hands over picture `index` (0, 1, 2, … in turn) once it is made; null when it could not be
    // made, which fails the transcode. Called on the transcoder's thread.
    using Provider = std::function<platform::FramePtr(int64_t index)>;

    MemoryPictureSource(std::string name, int width, int height, AVPixelFormat format, AVRational rate,
                        int64_t count, Provider provider);
    ~MemoryPictureSource();
    MemoryPictureSource(const MemoryPictureSource&) = delete;
    MemoryPictureSource& operator=(const MemoryPictureSource&) = delete;

    [[nodiscard]] const std::string& name() const { return m_name; }
    // The raw-video demuxer's options that describe the pictures.
    [[nodiscard]] AVDictionary* demuxerOptions() const;
    // The stream the demuxer reads the pictures from; it stays owned by the source. Null when
    // out of memory.
    [[nodiscard]] AVIOContext* stream();

    // The picture in the source's size and pixel format, scaled where its size differs; null
    // when it cannot be converted. Any thread.
    [[nodiscard]] platform::FramePtr convert(const QImage& image) const;

  private:
    static int readPacket(void* opaque, uint8_t* buffer, int size);
    int read(uint8_t* buffer, int size);

    std::string m_name;
    int m_width;
    int m_height;
    AVPixelFormat m_format;
    AVRational m_rate;
    int64_t m_count;
    Provider m_provider;
    AVIOContext* m_stream = nullptr;
    int64_t m_next = 0;
    std::vector<uint8_t> m_picture; // the picture being read, packed
    std::size_t m_offset = 0;
    int m_error = 0;
};
