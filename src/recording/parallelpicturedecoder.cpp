/*
 * Decodes the packets of one stream on several decoder contexts at once and returns their pictures
 * in packet order. open makes one single-threaded decoder per requested thread and starts one
 * background worker per decoder. queue gives each packet copy a sequence number and appends it to
 * a shared job deque. Each worker takes the front job, decodes it with its own context, scales the
 * pictures if asked, and files them in a map under the job's number. next waits on the same mutex
 * until the oldest unreturned number is present, and canQueue limits how far queueing may run
 * ahead of next.
 */
#include "recording/parallelpicturedecoder.h"

extern "C" {
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <climits>

ParallelPictureDecoder::~ParallelPictureDecoder()
{
    {
        std::scoped_lock lock(m_mutex);
        // Set under the lock so that a worker cannot miss it between testing its wait predicate
        // and going to sleep.
        m_stopping = true;
    }
    // Every worker must wake to see the flag, not just one.
    m_jobReady.notify_all();
    // The decoders' threads end before the decoders go.
    m_workers.reset();
}

bool ParallelPictureDecoder::open(const AVCodec* codec, const AVCodecParameters* parameters,
                                  AVRational packetTimeBase, int threads)
{
    ONLY_THREAD_OF(m_caller);
    // std::max makes a zero or negative count still open one decoder.
    for (int i = 0; i < std::max(1, threads); ++i) {
        platform::CodecContextPtr decoder(avcodec_alloc_context3(codec));
        if (!decoder || avcodec_parameters_to_context(decoder.get(), parameters) < 0) {
            return false;
        }
        decoder->pkt_timebase = packetTimeBase;
        // The threads here share the stream; each decoder works alone.
        decoder->thread_count = 1;
        if (avcodec_open2(decoder.get(), codec, nullptr) < 0) {
            return false;
        }
        m_decoders.push_back(std::move(decoder));
    }
    // Each decoder holds a thread of its own until the object goes.
    m_workers = std::make_unique<platform::BackgroundTasks>(int(m_decoders.size()));
    for (const platform::CodecContextPtr& decoder : m_decoders) {
        // The worker gets the context as a raw pointer, while m_decoders keeps owning it; the
        // destructor resets m_workers first, so no worker outlives its context.
        m_workers->start([this, context = decoder.get()] { work(context); });
    }
    return true;
}

void ParallelPictureDecoder::scaleTo(int width, int height, AVPixelFormat format, int scalerFlags)
{
    std::scoped_lock lock(m_mutex);
    m_width = width;
    m_height = height;
    m_format = format;
    m_scalerFlags = scalerFlags;
}

platform::FramePtr ParallelPictureDecoder::scaled(platform::FramePtr picture, SwsContext*& scaler) const
{
    // The defaults (AV_PIX_FMT_NONE, 0 x 0) mean scaleTo was never called, so pictures stay as
    // decoded.
    if (m_format == AV_PIX_FMT_NONE || m_width <= 0 || m_height <= 0) {
        return picture;
    }
    // Reuses the worker's own scaler while the source and target stay the same, and makes a new
    // one when they change; work frees it when it stops.
    scaler = sws_getCachedContext(scaler, picture->width, picture->height, AVPixelFormat(picture->format),
                                  m_width, m_height, m_format, m_scalerFlags, nullptr, nullptr, nullptr);
    platform::FramePtr out(av_frame_alloc());
    if (!scaler || !out) {
        return picture;
    }
    out->width = m_width;
    out->height = m_height;
    out->format = m_format;
    if (av_frame_get_buffer(out.get(), 0) < 0 || av_frame_copy_props(out.get(), picture.get()) < 0 ||
        sws_scale(scaler, picture->data, picture->linesize, 0, picture->height, out->data, out->linesize) !=
            m_height) {
        // Any failure here hands back the unscaled picture rather than none.
        return picture;
    }
    // As the scale filter would: the pixels' shape follows the change of size, and the
    // picture is of the target format's range.
    if (picture->sample_aspect_ratio.num > 0) {
        // Example: 640 x 480 with 1:1 pixels scaled to 320 x 480 gives 480*640 : 320*480 =
        // 307200:153600, reduced to 2:1, because each pixel now covers twice the width.
        av_reduce(&out->sample_aspect_ratio.num, &out->sample_aspect_ratio.den,
                  int64_t(m_height) * picture->width * picture->sample_aspect_ratio.num,
                  int64_t(m_width) * picture->height * picture->sample_aspect_ratio.den, INT_MAX);
    }
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(m_format);
    const bool fullRangeFormat =
        m_format == AV_PIX_FMT_YUVJ420P || m_format == AV_PIX_FMT_YUVJ422P || m_format == AV_PIX_FMT_YUVJ444P;
    // RGB targets keep whatever range av_frame_copy_props copied; YUVJ targets are full range, and
    // every other non-RGB target is limited range.
    if (descriptor && !(descriptor->flags & AV_PIX_FMT_FLAG_RGB)) {
        out->color_range = fullRangeFormat ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    }
    return out;
}

bool ParallelPictureDecoder::canQueue() const
{
    ONLY_THREAD_OF(m_caller);
    // Example: with 3 decoders, up to 6 packets may be outstanding, and the seventh must wait
    // until next takes one.
    std::scoped_lock lock(m_mutex);
    // Enough ahead to keep every thread busy while the caller uses the oldest pictures.
    return m_nextQueued - m_nextHandedBack < int64_t(2 * m_decoders.size());
}

bool ParallelPictureDecoder::queue(const AVPacket* packet)
{
    ONLY_THREAD_OF(m_caller);
    // The clone holds its own reference, so the caller may reuse its packet once this returns.
    platform::PacketPtr copy(av_packet_clone(packet));
    if (!copy) {
        return false;
    }
    {
        std::scoped_lock lock(m_mutex);
        // Numbers follow call order, so next hands results back in that order even when a later
        // job finishes first.
        m_jobs.push_back(Job{m_nextQueued++, std::move(copy)});
    }
    m_jobReady.notify_one();
    return true;
}

bool ParallelPictureDecoder::pending() const
{
    std::scoped_lock lock(m_mutex);
    return m_nextHandedBack < m_nextQueued;
}

bool ParallelPictureDecoder::next(std::vector<platform::FramePtr>& pictures)
{
    ONLY_THREAD_OF(m_caller);
    std::unique_lock lock(m_mutex);
    // With nothing outstanding, the wait below would never end.
    if (m_nextHandedBack >= m_nextQueued) {
        return false;
    }
    // Results of later packets that finish first stay in m_results until their turn.
    m_resultReady.wait(lock, [this] { return m_results.contains(m_nextHandedBack); });
    auto found = m_results.find(m_nextHandedBack);
    pictures = std::move(found->second);
    m_results.erase(found);
    ++m_nextHandedBack;
    return true;
}

void ParallelPictureDecoder::work(AVCodecContext* decoder)
{
    SwsContext* scaler = nullptr;
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_jobReady.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // Stopping takes priority over the remaining jobs: packets still queued are dropped.
            if (m_stopping) {
                sws_freeContext(scaler);
                return;
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        std::vector<platform::FramePtr> pictures;
        // A damaged picture is skipped, as one decoder would skip it.
        if (avcodec_send_packet(decoder, job.packet.get()) >= 0) {
            for (;;) {
                platform::FramePtr picture(av_frame_alloc());
                // Drains every picture this packet yields; a packet may give zero, one or several.
                if (!picture || avcodec_receive_frame(decoder, picture.get()) < 0) {
                    break;
                }
                pictures.push_back(scaled(std::move(picture), scaler));
            }
        }
        {
            std::scoped_lock lock(m_mutex);
            // An empty vector is still filed, so next does not wait forever for a packet that gave
            // no picture.
            m_results.emplace(job.number, std::move(pictures));
        }
        m_resultReady.notify_all();
    }
}
