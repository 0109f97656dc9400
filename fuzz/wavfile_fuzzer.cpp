// Sound files as the microphone file and the players read them: whatever the bytes are, reading
// them ends with a reason or with samples that fill whole frames of the format it reports, and
// never with more samples than the data could hold (a header's frame count is not a size).
#include "fuzzsupport.h"

#include "platform/audio/file/wavfileinput.h"
#include "platform/audio/wavfile.h"

#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = QDir::temp().filePath(QStringLiteral("vellumcast-fuzz-%1.snd").arg(getpid()));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return 0;
        }
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const auto contents = platform::WavFile::read(path);
    if (contents) {
        const auto channels = std::size_t(contents->format.channels);
        if (channels < 1 || contents->samples.size() % channels != 0) {
            std::fprintf(stderr, "samples do not fill whole frames of %zu channels\n", channels);
            std::abort();
        }
        // Compressed kinds may unpack far beyond their size, but never without bound: a frame of
        // FLAC or Vorbis holds at most 65535 samples per channel.
        if (contents->samples.size() > (size + 1) * 65536 * channels) {
            std::fprintf(stderr, "%zu samples from %zu bytes\n", contents->samples.size(), size);
            std::abort();
        }
    }
    // The microphone reads the file a buffer at a time, from wherever the room has got to:
    // before its start, across it, backwards and past its end.
    const auto microphone = platform::WavFileInput::openFile(path);
    if (microphone) {
        if (!*microphone) {
            std::fprintf(stderr, "a microphone file was opened without a stream\n");
            std::abort();
        }
        std::vector<std::int16_t> buffer(2206);
        for (const std::int64_t position : {std::int64_t(-3000), std::int64_t(0), std::int64_t(2206),
                                            std::int64_t(100), std::int64_t(1) << 40}) {
            platform::WavFileInput::readFile(**microphone, position, buffer.data(), buffer.size());
        }
    }
    return 0;
}
