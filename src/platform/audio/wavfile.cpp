#include "platform/audio/wavfile.h"

#include <sndfile.h>

#include <QFile>

#include <memory>

namespace platform {

namespace {
struct SndfileCloser
{
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

void setError(QString* error, const QString& text)
{
    if (error) {
        *error = text;
    }
}
} // namespace

bool WavFile::read(const QString& path, std::vector<std::int16_t>* samples, AudioFormat* format,
                   QString* error)
{
    SF_INFO info{};
    SndfilePtr file(sf_open(QFile::encodeName(path).constData(), SFM_READ, &info));
    if (!file) {
        setError(error, QStringLiteral("%1: %2").arg(path, QString::fromUtf8(sf_strerror(nullptr))));
        return false;
    }
    if (info.channels < 1 || info.samplerate < 1 || info.frames < 0) {
        setError(error, QStringLiteral("%1: no usable audio").arg(path));
        return false;
    }
    samples->assign(std::size_t(info.frames) * std::size_t(info.channels), 0);
    const sf_count_t got = sf_readf_short(file.get(), samples->data(), info.frames);
    samples->resize(std::size_t(std::max<sf_count_t>(got, 0)) * std::size_t(info.channels));
    *format = AudioFormat{double(info.samplerate), info.channels, 16};
    return true;
}

bool WavFile::write(const QString& path, const std::int16_t* samples, std::size_t frames,
                    const AudioFormat& format, QString* error)
{
    SF_INFO info{};
    info.samplerate = int(format.sampleRate);
    info.channels = format.channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SndfilePtr file(sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info));
    if (!file) {
        setError(error, QStringLiteral("%1: %2").arg(path, QString::fromUtf8(sf_strerror(nullptr))));
        return false;
    }
    const auto written = sf_writef_short(file.get(), samples, sf_count_t(frames));
    if (written != sf_count_t(frames)) {
        setError(error, QStringLiteral("%1: short write").arg(path));
        return false;
    }
    return true;
}

} // namespace platform
