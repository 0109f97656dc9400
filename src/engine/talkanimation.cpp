/*
 * Maps mouth values to talk frames and hands them out one per frame tick. The recorder thread
 * swaps in a whole new value list under a mutex. nextFramePath copies the shared list pointer
 * inside the lock and reads the list outside it, advancing its own count of values played. play
 * resets that count, and once the count reaches the list size, or no list was ever set, every tick
 * shows frame 0.
 */
#include "engine/talkanimation.h"

#include "platform/foundation/random.h"

#include <algorithm>

namespace {

constexpr int kQuietBelow = 4000;
constexpr int kMidUpTo = 10023;
constexpr int kLoudStep = 4400;
constexpr int kLoudestFrame = 15;

} // namespace

TalkAnimation::TalkAnimation(bool pngs, const QString& folder)
{
    m_loadPngImages = pngs;
    m_repeatCount = 0;
    m_imagesFolderName = folder;
    m_images = getImagesFromFolder(folder);
}

TalkAnimation::TalkAnimation(bool pngs) : TalkAnimation(pngs, QStringLiteral("talk")) {}

TalkAnimation::TalkAnimation(const QString& folder, const SoundNames& sounds) : SoundAnimation(folder, sounds)
{
}

// Quiet values pick 1 to 4 from two random bits. Mid values divide by 1024, so 5120 gives 5 and
// 10023 gives 9. Louder ones step every 4400 from 10: 10024 gives 10, 14424 gives 11, and anything
// far above stops at 15.
int TalkAnimation::frameIndexForChunk(int value)
{
    if (value < kQuietBelow) {
        return int(platform::Random::shared().next32() & 3) + 1;
    }
    if (value <= kMidUpTo) {
        return value / 1024;
    }
    return std::min(10 + (value - (kMidUpTo + 1)) / kLoudStep, kLoudestFrame);
}

void TalkAnimation::setAudioChunks(const int* chunks, int count, int chunksToRepeatAtEnd)
{
    (void)chunksToRepeatAtEnd;
    auto values = std::make_shared<std::vector<int>>();
    // A null pointer installs an empty list, which reads as already out of values.
    if (chunks) {
        values->assign(chunks, chunks + std::max(count, 1));
    }
    // Built outside the lock, so the recorder thread holds it only for the swap.
    std::scoped_lock lock(m_audioChunksMutex);
    m_audioChunks = std::move(values);
}

TalkAnimation::AudioChunks TalkAnimation::audioChunks() const
{
    std::scoped_lock lock(m_audioChunksMutex);
    return m_audioChunks;
}

bool TalkAnimation::isTalkAnimationOutOfSoundBins() const
{
    const AudioChunks values = audioChunks();
    return !values || m_totalFramesPlayed >= int(values->size());
}

QString TalkAnimation::nextFramePath()
{
    const AudioChunks values = audioChunks();
    if (!values || m_totalFramesPlayed >= int(values->size())) {
        return getImageAtIndex(0);
    }
    const int frame = frameIndexForChunk((*values)[std::size_t(m_totalFramesPlayed)]);
    m_totalFramesPlayed += 1;
    return getImageAtIndex(frame);
}

void TalkAnimation::play(platform::ImageView* view)
{
    resetTalkAnimation();
    SoundAnimation::play(view);
}

QString TalkAnimation::getImageAtIndex(int index) const
{
    // A folder with fewer frames than the levels need shows nothing for the missing ones.
    if (index < 0 || index >= m_images.size()) {
        return {};
    }
    return m_images[index];
}
