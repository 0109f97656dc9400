#include "platform/audio/file/wavfileinput.h"

#include "platform/audio/soundfile.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/scheduler.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace platform {

namespace {
const QString kTickName = QStringLiteral("audio-input-tick");
constexpr std::size_t kPieceFrames = 22050; // a second
} // namespace

WavFileInput::WavFileInput(Samples samples, std::optional<double> origin, Pacing pacing)
    : m_samples(samples ? std::move(samples) : std::make_shared<const std::vector<std::int16_t>>()),
      m_origin(origin), m_pacing(pacing)
{
}

WavFileInput::WavFileInput(Stream file, std::optional<double> origin, Pacing pacing)
    : WavFileInput(Samples(), origin, pacing)
{
    m_file = std::move(file);
}

WavFileInput::~WavFileInput()
{
    close();
}

class WavFileInput::StreamedFile
{
  public:
    explicit StreamedFile(SoundFile file) : m_file(std::move(file)) {}

    SoundFile m_file;
    std::mutex m_mutex;
    std::int64_t m_cursor = 0; // the frame libsndfile reads next; -1: unknown
    // What was read last, a second or more from `m_pieceStart`: buffers are served from it,
    // one read a second instead of one a buffer.
    std::vector<std::int16_t> m_piece;
    std::int64_t m_pieceStart = 0;
    std::int64_t m_pieceFrames = 0;
};

Result<WavFileInput::Stream> WavFileInput::openFile(const QString& path)
{
    auto file = SoundFile::openForReading(path);
    if (!file) {
        return std::unexpected(file.error());
    }
    const SF_INFO& info = file->info();
    if (info.channels < 1 || info.channels > 64 || info.samplerate < 1) {
        return failure(QStringLiteral("%1: no usable audio").arg(path));
    }
    if (info.samplerate != 22050) {
        return failure(QStringLiteral("%1: the sample rate is %2 Hz; the microphone file must be 22050 Hz")
                           .arg(path)
                           .arg(info.samplerate));
    }
    return std::make_shared<StreamedFile>(std::move(*file));
}

void WavFileInput::readFile(StreamedFile& file, std::int64_t position, std::int16_t* out, std::size_t frames)
{
    std::fill(out, out + frames, std::int16_t(0));
    const std::int64_t skipped = std::max<std::int64_t>(0, -position);
    if (skipped >= std::int64_t(frames)) {
        return;
    }
    const std::int64_t start = position + skipped;
    const std::size_t wanted = frames - std::size_t(skipped);
    std::scoped_lock lock(file.m_mutex);
    const auto channels = std::size_t(file.m_file.info().channels);
    const bool held =
        start >= file.m_pieceStart && start + std::int64_t(wanted) <= file.m_pieceStart + file.m_pieceFrames;
    if (!held) {
        SNDFILE* sound = file.m_file.get();
        file.m_pieceFrames = 0;
        // Past the end a seek fails: silence, and the next read seeks again. The header's frame
        // count is never asked: the file holds what it holds, and a piece cut short by its end
        // is read again when it is asked past what it held.
        if (start != file.m_cursor) {
            file.m_cursor = sf_seek(sound, start, SEEK_SET) == start ? start : -1;
            if (file.m_cursor < 0) {
                return;
            }
        }
        const std::size_t reading = std::max<std::size_t>(wanted, kPieceFrames);
        file.m_piece.resize(reading * channels);
        const sf_count_t got =
            std::max<sf_count_t>(0, sf_readf_short(sound, file.m_piece.data(), sf_count_t(reading)));
        file.m_cursor += got;
        file.m_pieceStart = start;
        file.m_pieceFrames = got;
    }
    const std::size_t offset = std::size_t(start - file.m_pieceStart);
    const std::size_t available = std::min(wanted, std::size_t(file.m_pieceFrames) - offset);
    const std::int16_t* from = file.m_piece.data() + offset * channels;
    std::int16_t* into = out + skipped;
    for (std::size_t i = 0; i < available; ++i) {
        int sum = 0;
        for (std::size_t c = 0; c < channels; ++c) {
            sum += from[i * channels + c];
        }
        into[i] = std::int16_t(sum / int(channels));
    }
}

bool WavFileInput::open(const AudioFormat& format, std::size_t framesPerBuffer, BufferCallback callback)
{
    ONLY_THREAD_OF(m_owner);
    if (m_open || !(format == AudioFormat{}) || framesPerBuffer == 0 || framesPerBuffer > 22050 ||
        !callback) {
        return false;
    }
    m_callback = std::move(callback);
    m_framesPerBuffer = framesPerBuffer;
    m_buffer.assign(framesPerBuffer, 0);
    m_quit = false;
    m_thread = std::thread([this] { worker(); });
    m_open = true;
    return true;
}

bool WavFileInput::start()
{
    if (!m_open) {
        return false;
    }
    if (m_started) {
        return true;
    }
    if (m_origin) {
        // The first buffer ends half a buffer from now (below): it holds the sound up to then.
        m_position =
            std::llround((Clock::shared().now() - *m_origin) * 22050.0) - std::int64_t(m_framesPerBuffer / 2);
    }
    m_started = true;
    // A microphone's buffers end at moments unrelated to the program's timers. The first one
    // is handed over half a buffer after the start, so that the program's 0.1 s polls fall
    // between deliveries rather than always just before them.
    const double every = interval();
    if (m_pacing == Pacing::OwnThread) {
        {
            std::scoped_lock lock(m_mutex);
            m_nextDue = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(every / 2));
            m_running = true;
        }
        m_cv.notify_all();
        return true;
    }
    Scheduler::shared().after(
        every / 2, this,
        [this, every] {
            pump();
            Scheduler::shared().every(
                every, this, [this] { pump(); }, kTickName);
        },
        kTickName);
    return true;
}

bool WavFileInput::pump()
{
    if (!m_started) {
        return false;
    }
    std::unique_lock lock(m_mutex);
    m_pumpAsked = true;
    m_pumpDone = false;
    m_cv.notify_all();
    m_cv.wait(lock, [this] { return m_pumpDone; });
    return true;
}

void WavFileInput::fillAndDeliver()
{
    if (m_pulled && m_pulled->load()) {
        m_gone.store(true);
    }
    if (m_gone.load() || !handsOver()) {
        m_position = m_position + std::int64_t(m_framesPerBuffer);
        return;
    }
    const std::size_t frames = std::min(nextBufferFrames(), m_framesPerBuffer);
    const std::int64_t position = m_position;
    if (m_file) {
        readFile(*m_file, position, m_buffer.data(), frames);
    } else {
        const auto& all = *m_samples;
        for (std::size_t i = 0; i < frames; ++i) {
            const std::int64_t at = position + std::int64_t(i);
            m_buffer[i] = at >= 0 && at < std::int64_t(all.size()) ? all[std::size_t(at)] : 0;
        }
    }
    m_position = position + std::int64_t(frames);
    ++m_delivered;
    m_callback(m_buffer.data(), frames);
}

void WavFileInput::worker()
{
    const auto every = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(interval()));
    std::unique_lock lock(m_mutex);
    for (;;) {
        const auto woken = [this] { return m_pumpAsked || m_quit; };
        if (m_running) {
            m_cv.wait_until(lock, m_nextDue, [&] { return woken() || !m_running; });
        } else {
            m_cv.wait(lock, [&] { return woken() || m_running; });
        }
        if (m_quit) {
            return;
        }
        const bool asked = m_pumpAsked;
        bool due = false;
        if (m_running) {
            const auto now = std::chrono::steady_clock::now();
            due = now >= m_nextDue;
            if (due) {
                // Like a timer, not a backlog: after a stall the next buffer comes one
                // interval on, and what the room said meanwhile was not heard.
                m_nextDue += every;
                if (m_nextDue <= now) {
                    m_nextDue = now + every;
                }
            }
        }
        if (!asked && !due) {
            continue;
        }
        m_pumpAsked = false;
        m_inCallback = true;
        lock.unlock();
        fillAndDeliver();
        lock.lock();
        m_inCallback = false;
        if (asked) {
            m_pumpDone = true;
        }
        m_cv.notify_all();
    }
}

void WavFileInput::stop()
{
    if (!m_started) {
        return;
    }
    m_started = false;
    if (m_pacing == Pacing::ProgramClock) {
        // Ticks and pumps run on the calling thread and wait for their callback, so once the
        // ticks are cancelled no callback runs or follows.
        Scheduler::shared().cancel(this, kTickName);
        return;
    }
    std::unique_lock lock(m_mutex);
    m_running = false;
    m_cv.notify_all();
    // A callback that stops its own input cannot wait for itself.
    if (std::this_thread::get_id() != m_thread.get_id()) {
        m_cv.wait(lock, [this] { return !m_inCallback; });
    }
}

void WavFileInput::close()
{
    ONLY_THREAD_OF(m_owner);
    stop();
    if (m_thread.joinable()) {
        {
            std::scoped_lock lock(m_mutex);
            m_quit = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    m_open = false;
    m_callback = nullptr;
}

} // namespace platform
