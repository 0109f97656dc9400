#pragma once

#include "platform/ffmpeg/ffmpegptr.h"
#include "platform/foundation/backgroundtasks.h"
#include "platform/foundation/threadaffinity.h"

struct SwsContext;

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// Decodes a sequence of independent pictures (each packet a whole picture that needs nothing from
// any other, as the files of a picture sequence are) on several threads at once, each with its
// own decoder, and hands the pictures back in the order of their packets. For decoders that
// cannot share the work of one stream themselves. A packet that does not decode gives no
// picture, as with one decoder. All calls come from the thread that made it (checked where
// checks are on); each decoder works on a thread of the object's own.
class ParallelPictureDecoder
{
  public:
    ParallelPictureDecoder() = default;
    ~ParallelPictureDecoder();
    ParallelPictureDecoder(const ParallelPictureDecoder&) = delete;
    ParallelPictureDecoder& operator=(const ParallelPictureDecoder&) = delete;

    // Opens `threads` decoders for the stream; false when one cannot be opened.
    [[nodiscard]] bool open(const AVCodec* codec, const AVCodecParameters* parameters,
                            AVRational packetTimeBase, int threads);
    // Has every picture scaled to this size and pixel format with these scaler flags on the
    // decoding threads, before it is handed back; before the first packet is queued.
    void scaleTo(int width, int height, AVPixelFormat format, int scalerFlags);
    // Whether another packet can be queued without holding more pictures than the threads can
    // work on ahead of the caller.
    [[nodiscard]] bool canQueue() const;
    // Queues a copy of the packet; false when out of memory.
    [[nodiscard]] bool queue(const AVPacket* packet);
    // Whether a queued packet has not been handed back yet.
    [[nodiscard]] bool pending() const;
    // The pictures of the oldest queued packet (none when it did not decode), waiting until its
    // decoder is done; false when nothing is queued.
    [[nodiscard]] bool next(std::vector<platform::FramePtr>& pictures);

  private:
    struct Job
    {
        int64_t number = 0;
        platform::PacketPtr packet;
    };
    void work(AVCodecContext* decoder);
    // The picture scaled as asked; the picture itself when no scaling was asked or it fails.
    platform::FramePtr scaled(platform::FramePtr picture, SwsContext*& scaler) const;

    std::vector<platform::CodecContextPtr> m_decoders;
    platform::ThreadAffinity m_caller;
    std::unique_ptr<platform::BackgroundTasks> m_workers;
    mutable std::mutex m_mutex;
    std::condition_variable m_jobReady;
    std::condition_variable m_resultReady;
    std::deque<Job> m_jobs;
    std::map<int64_t, std::vector<platform::FramePtr>> m_results;
    int64_t m_nextQueued = 0;
    int64_t m_nextHandedBack = 0;
    bool m_stopping = false;
    int m_width = 0;
    int m_height = 0;
    AVPixelFormat m_format = AV_PIX_FMT_NONE;
    int m_scalerFlags = 0;
};
