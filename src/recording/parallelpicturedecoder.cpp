#include "recording/parallelpicturedecoder.h"

ParallelPictureDecoder::~ParallelPictureDecoder()
{
    {
        std::scoped_lock lock(m_mutex);
        m_stopping = true;
    }
    m_jobReady.notify_all();
    for (std::thread& thread : m_threads) {
        thread.join();
    }
}

bool ParallelPictureDecoder::open(const AVCodec* codec, const AVCodecParameters* parameters,
                                  AVRational packetTimeBase, int threads)
{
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
    for (const platform::CodecContextPtr& decoder : m_decoders) {
        m_threads.emplace_back([this, context = decoder.get()] { work(context); });
    }
    return true;
}

bool ParallelPictureDecoder::canQueue() const
{
    std::scoped_lock lock(m_mutex);
    // Enough ahead to keep every thread busy while the caller uses the oldest pictures.
    return m_nextQueued - m_nextHandedBack < int64_t(2 * m_threads.size());
}

bool ParallelPictureDecoder::queue(const AVPacket* packet)
{
    platform::PacketPtr copy(av_packet_clone(packet));
    if (!copy) {
        return false;
    }
    {
        std::scoped_lock lock(m_mutex);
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
    std::unique_lock lock(m_mutex);
    if (m_nextHandedBack >= m_nextQueued) {
        return false;
    }
    m_resultReady.wait(lock, [this] { return m_results.contains(m_nextHandedBack); });
    auto found = m_results.find(m_nextHandedBack);
    pictures = std::move(found->second);
    m_results.erase(found);
    ++m_nextHandedBack;
    return true;
}

void ParallelPictureDecoder::work(AVCodecContext* decoder)
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_jobReady.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping) {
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
                if (!picture || avcodec_receive_frame(decoder, picture.get()) < 0) {
                    break;
                }
                pictures.push_back(std::move(picture));
            }
        }
        {
            std::scoped_lock lock(m_mutex);
            m_results.emplace(job.number, std::move(pictures));
        }
        m_resultReady.notify_all();
    }
}
