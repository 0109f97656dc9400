#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace assetgen {

// The plain 44-byte RIFF header the player expects: PCM, mono, 16-bit, little endian.
class WavWriter
{
  public:
    static constexpr int kHeaderBytes = 44;
    static QByteArray encode(const std::vector<std::int16_t>& samples, int sampleRate = 22050);
};

} // namespace assetgen
