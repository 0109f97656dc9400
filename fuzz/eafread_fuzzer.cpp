// The talk animation's sound-file reader: whatever the file holds, opening it fails with a status
// or reading it converts to the client format in pieces, pads with zeros, and ends; a rate no
// sound file uses is refused before any conversion starts.
#include "fuzzsupport.h"

#include "engine/eafread.h"

#include <QFile>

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
    static const QString path = QDir::temp().filePath(QStringLiteral("vellumcast-fuzz-%1.wav").arg(getpid()));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return 0;
        }
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    // The talk animation reads 22050 Hz mono; a stereo client exercises the channel mixing.
    for (const int channels : {1, 2}) {
        EAFRead reader;
        if (reader.openFileForRead(path, 22050, channels) != 0) {
            continue;
        }
        if (reader.extAFRateRatio() < 22050.0 / 192000.0 - 1e-9 ||
            reader.extAFRateRatio() > 22050.0 / 8000.0 + 1e-9) {
            std::fprintf(stderr, "a file at a rate ratio of %f was opened\n", reader.extAFRateRatio());
            std::abort();
        }
        constexpr std::int64_t kPiece = 4096;
        std::vector<std::int16_t> left(kPiece, 1), right(kPiece, 1);
        std::int16_t* buffers[] = {left.data(), right.data()};
        // At most ten seconds of sound, as the talk animation never reads more.
        for (std::int64_t total = 0; total < 10 * 22050;) {
            const std::int64_t got = reader.readShortsConsecutive(kPiece, buffers);
            if (got < 0 || got > kPiece) {
                break;
            }
            for (std::int64_t i = got; i < kPiece; ++i) {
                if (left[std::size_t(i)] != 0) {
                    std::fprintf(stderr, "a short read was not padded with zeros\n");
                    std::abort();
                }
            }
            total += got;
            if (got < kPiece) {
                break;
            }
        }
        reader.closeFile();
    }
    return 0;
}
