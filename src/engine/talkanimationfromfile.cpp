/*
 * Turns a sound file into mouth values and plays them through TalkAnimation. On each play,
 * calcAudioChunksFromFile reads up to kMaxFrames samples of the first sound,
 * audioChunksFromSamples reduces each 2205-sample block to one value, and setAudioChunks installs
 * them. Only after that does TalkAnimation::play reset the played count. nextFramePath then
 * returns an empty path once the values are used up.
 */
#include "engine/talkanimationfromfile.h"

#include "engine/eafread.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kLevels = 32;
// A level counts when at least this many samples of the block fall in its band.
constexpr int kSamplesPerLevel = 45;
// Closing values after the sound's last full block.
constexpr int kTrailingValues = 3;

} // namespace

TalkAnimationFromFile::TalkAnimationFromFile(const QString& folder, const SoundNames& sounds)
    : TalkAnimation(folder, sounds)
{
    m_repeatCount = 1;
}

std::shared_ptr<TalkAnimationFromFile> TalkAnimationFromFile::animationWithFolder(const QString& folder,
                                                                                  const SoundNames& sounds)
{
    return std::make_shared<TalkAnimationFromFile>(folder, sounds);
}

std::vector<int> TalkAnimationFromFile::audioChunksFromSamples(const std::int16_t* samples, int count)
{
    // Leftover samples short of a whole block give no value; a count of 0 or less still yields the
    // three trailing zeros.
    const int blocks = std::max(count, 0) / kBinSize;
    std::vector<int> values(std::size_t(blocks + kTrailingValues), 0);
    for (int b = 0; b < blocks; ++b) {
        int histogram[kLevels] = {};
        const std::int16_t* block = samples + std::size_t(b) * kBinSize;
        for (int i = 0; i < kBinSize; ++i) {
            // Bands are 1024 wide on the magnitude; -32768 gives 32 and is clamped into band 31.
            histogram[std::min(std::abs(int(block[i])) / 1024, kLevels - 1)] += 1;
        }
        int level = 0;
        // The highest band with at least 45 samples wins. A block with 50 samples in band 5 and
        // fewer than 45 in every band above gives 5 << 10 = 5120, which frameIndexForChunk shows
        // as frame 5.
        for (int k = kLevels - 1; k >= 0; --k) {
            if (histogram[k] >= kSamplesPerLevel) {
                level = k;
                break;
            }
        }
        values[std::size_t(b)] = level << 10;
    }
    return values;
}

void TalkAnimationFromFile::calcAudioChunksFromFile()
{
    if (!m_soundIDs || m_soundIDs->isEmpty() || m_soundIDs->first().isNull()) {
        return;
    }
    EAFRead reader;
    if (reader.openFileForRead(m_soundIDs->first(), kSampleRate, 1) != 0) {
        return;
    }
    std::vector<std::int16_t> samples(static_cast<std::size_t>(kMaxFrames));
    std::int16_t* channels[] = {samples.data()};
    const std::int64_t read = reader.readShortsConsecutive(kMaxFrames, channels);
    reader.closeFile();
    if (read <= 0) {
        return;
    }
    const std::vector<int> values = audioChunksFromSamples(samples.data(), int(read));
    setAudioChunks(values.data(), int(values.size()), 0);
}

void TalkAnimationFromFile::play(platform::ImageView* view)
{
    calcAudioChunksFromFile();
    TalkAnimation::play(view);
}

QString TalkAnimationFromFile::nextFramePath()
{
    // Pinned to frame 1, so the frame list never ends the pass; the values do.
    m_currentFrame = 1;
    if (isTalkAnimationOutOfSoundBins()) {
        return {};
    }
    return TalkAnimation::nextFramePath();
}
