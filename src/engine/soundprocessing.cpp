#include "engine/soundprocessing.h"

#include "platform/foundation/log.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kPeakCap = 32785;
constexpr int kLevelThreshold = 45;
// Speech starts with more than this many samples above the start threshold.
constexpr int kStartSamples = 20;
// A stretch of output holds voice when at least this many of its samples stand out from the
// room's noise: one sample may be a click.
constexpr int kLoudSamples = 2;
// The least margin over the learnt floor that stands out from it, for a room so quiet that twice
// its floor is still next to nothing.
constexpr int kLeastVoiceMargin = 64;
constexpr int kPitchWindowStart = 4410;
constexpr int kPitchAnalysisAt = 11025;
constexpr float kLowPass[5] = {0.09156825f, 0.24874264f, 0.31937814f, 0.24874264f, 0.09156825f};

// The buffer's peak as an int, so -32768 counts as 32768.
int bufferPeak(const short* samples, unsigned long n)
{
    int peak = 0;
    for (unsigned long i = 0; i < n; ++i) {
        peak = std::max(peak, std::abs(int(samples[i])));
    }
    return std::min(peak, kPeakCap);
}

// Samples louder than threshold. Thresholds stay in 32 bits: a floor near full scale gives a
// threshold no sample can pass, instead of one that wraps negative and that every sample passes.
int countAbove(const short* samples, unsigned long n, int threshold)
{
    int count = 0;
    for (unsigned long i = 0; i < n; ++i) {
        if (std::abs(int(samples[i])) > threshold) {
            ++count;
        }
    }
    return count;
}

int silenceThreshold(int floor)
{
    return std::max(int(floor * 1.2), floor + 1000);
}

// The silence test against a given floor.
bool silentAgainst(const short* samples, unsigned long n, int floor)
{
    if (n == 0) {
        return true;
    }
    return countAbove(samples, n, silenceThreshold(floor)) < 20;
}

// Louder than this stands out from a room whose noise peaks at `floor`: the soft start of a word
// (a breath, an "h", an "f", a "th") does, at a few times the room's noise, and the noise does
// not. Never above the silence test's threshold: whatever keeps an utterance going is voice.
int voiceThreshold(int floor)
{
    return std::min(std::max(2 * floor, floor + kLeastVoiceMargin), silenceThreshold(floor));
}

// Output samples that stand out from a room whose noise peaks at `floor`.
int voicedSamples(const float* samples, int n, int floor)
{
    const float threshold = float(voiceThreshold(floor)) * SoundProcessing::mul16bit2Float;
    return int(std::count_if(samples, samples + n, [&](float x) { return std::fabs(x) > threshold; }));
}

} // namespace

SoundProcessing::SoundProcessing(unsigned long capacity, unsigned long chunk)
    : m_soundTouch(std::make_unique<soundtouch::SoundTouch>()), m_outputBuffer(capacity),
      m_outputCapacity(capacity), m_receiveChunk(chunk),
      m_preRoll(std::size_t(kPreRollBuffers) * kScratchCapacity), m_scratch(kScratchCapacity),
      m_pitchBuffer(kScratchCapacity), m_mouthLevels(capacity * 10 / kSampleRate)
{
    initSoundTouch();
    ClearBuffer();
    SetSoundMode(VoiceModeHigh);
}

SoundProcessing::~SoundProcessing() = default;

void SoundProcessing::initSoundTouch()
{
    m_soundTouch->setSampleRate(kSampleRate);
    m_soundTouch->setChannels(1);
    m_soundTouch->setTempoChange(0);
    m_soundTouch->setPitchSemiTones(2);
    m_soundTouch->setRateChange(-30);
    m_soundTouch->setSetting(SETTING_USE_QUICKSEEK, 0);
    m_soundTouch->setSetting(SETTING_USE_AA_FILTER, 0);
    m_soundTouch->setSetting(SETTING_SEQUENCE_MS, 40);
    m_soundTouch->setSetting(SETTING_SEEKWINDOW_MS, 15);
    m_soundTouch->setSetting(SETTING_OVERLAP_MS, 8);
}

void SoundProcessing::SetSoundMode(int mode)
{
    if (mode == m_soundMode.load()) {
        return;
    }
    m_soundMode.store(mode);
    m_soundTouch->setTempoChange(0);
    if (mode == VoiceModeLow) {
        m_soundTouch->setPitchSemiTones(double(m_pitchSemiTones.load()));
        m_soundTouch->setRateChange(-30);
    } else {
        m_soundTouch->setPitchSemiTones(6);
        m_soundTouch->setRateChange(15);
    }
}

void SoundProcessing::SetSilenceListeningTime(int longer)
{
    m_silenceListeningTime.store(longer != 0 ? 30 : 5);
}

double SoundProcessing::effectiveRatio() const
{
    // Tempo change is 0 % in both modes, so the rate alone sets the length.
    const double ratio = m_soundMode.load() == VoiceModeLow ? 0.70 : 1.15;
    return std::clamp(ratio, 0.2, 2.0);
}

void SoundProcessing::ClearBuffer()
{
    m_outputPeak = 0;
    m_silentSampleCount = 0;
    m_trailingTrim = 0;
    m_outputCount = 0;
    m_preRollCount = 0;
    m_preRollBufferCount = 0;
    m_silentBufferCount = 0;
    m_speechBufferCount = 0;
    m_steadyBufferCount = 0;
    m_steadySampleCount = 0;
    m_noiseFloor = 0;
    m_roomFloor = 0;
    m_bufferCount = 0;
    m_pitchSampleCount = 0;
    m_flushed = false;
    m_speechStarted.store(false);
    m_speechEnded.store(false);
    m_clearRequested.store(false);
    RestartMouthLevels();
    // What SoundTouch still holds belongs to the utterance being dropped; left in, it would
    // open the next utterance with a fragment of this one.
    m_soundTouch->clear();
}

void SoundProcessing::RestartMouthLevels()
{
    m_mouthLevelCount = 0;
    std::fill(m_mouthLevels.begin(), m_mouthLevels.end(), -1);
    m_voicedBins = 0;
    m_leadingCut = 0;
    m_onsetFound = false;
    m_onsetScan = 0;
}

void SoundProcessing::UpdateSilenceAvg(const short* samples, unsigned long n, bool recompute)
{
    std::copy(std::begin(m_peakRing) + 1, std::end(m_peakRing), std::begin(m_peakRing));
    m_peakRing[4] = bufferPeak(samples, n);
    m_peakRingFilled = std::min(m_peakRingFilled + 1, 5);
    if (recompute) {
        int sum = 0;
        for (int p : m_peakRing) {
            sum += p;
        }
        m_noiseFloor = sum / 5;
    }
}

int SoundProcessing::roomFloorUnder(const short* speech, unsigned long n) const
{
    // The floor that starts speech follows every sound that does not, the soft start of the
    // first word as well: measured against it, the later part of that soft start would count as
    // the room. The quietest recent buffer heard the room alone; slots not yet filled say nothing
    // of it. A buffer of exact zeros is a room of digital silence (a file, a noise gate, a
    // program's own microphone), from which every sound of the word stands out, unless the room
    // was heard before it: a microphone that stalls hands over zeros for the time it brought no
    // sound, and the room is still what it heard before the gap.
    int quietest = -1;
    int beforeSilence = -1;
    bool silence = false;
    for (int i = 5 - m_peakRingFilled; i < 5; ++i) {
        const int peak = m_peakRing[i];
        if (peak == 0) {
            silence = true;
        } else if (quietest < 0 || peak < quietest) {
            quietest = peak;
            if (!silence) {
                beforeSilence = peak;
            }
        }
    }
    int floor = quietest;
    if (silence) {
        floor = std::max(beforeSilence, 0);
    }
    if (floor < 0) {
        return m_noiseFloor;
    }
    // Listening that began in the middle of a word measured only the word: the speech that
    // followed does not stand out from it as speech stands out from a room.
    if (countAbove(speech, n, voiceThreshold(floor)) <= kStartSamples) {
        return m_noiseFloor;
    }
    return floor;
}

void SoundProcessing::keepInPreRoll(const short* samples, unsigned long n)
{
    if (m_preRollBufferCount == kPreRollBuffers) {
        const int oldest = m_preRollLengths[0];
        std::copy(m_preRoll.begin() + oldest, m_preRoll.begin() + m_preRollCount, m_preRoll.begin());
        std::copy(std::begin(m_preRollLengths) + 1, std::end(m_preRollLengths), std::begin(m_preRollLengths));
        m_preRollCount -= oldest;
        --m_preRollBufferCount;
    }
    std::copy(samples, samples + n, m_preRoll.begin() + m_preRollCount);
    m_preRollLengths[m_preRollBufferCount++] = int(n);
    m_preRollCount += int(n);
}

int SoundProcessing::preRollPlayedFrom() const
{
    // Only what may play goes to the voice changer: the room before the first sound that stands
    // out from it is cut from the output all the same. The margin before that sound covers what
    // the changer's overlap and seek reach back to and the block kept before the onset.
    const int threshold = voiceThreshold(m_roomFloor);
    int at = 0;
    while (at < m_preRollCount) {
        const int block = std::min(kOnsetBlock, m_preRollCount - at);
        if (countAbove(m_preRoll.data() + at, unsigned(block), threshold) >= kLoudSamples) {
            break;
        }
        at += block;
    }
    return std::max(0, at - kPreRollMargin);
}

void SoundProcessing::putPreRoll()
{
    for (int at = preRollPlayedFrom(); at < m_preRollCount; at += kScratchCapacity) {
        const int part = std::min(kScratchCapacity, m_preRollCount - at);
        ConvertInt16ToFloat(m_preRoll.data() + at, unsigned(part), m_scratch.data());
        m_soundTouch->putSamples(m_scratch.data(), unsigned(part));
    }
}

bool SoundProcessing::isSpeachStart(const short* samples, unsigned long n) const
{
    if (n == 0) {
        return false;
    }
    const int threshold = std::max(int(m_noiseFloor * 1.3), m_noiseFloor + 2000);
    long long sum = 0;
    for (unsigned long i = 0; i < n; ++i) {
        sum += std::abs(int(samples[i]));
    }
    return countAbove(samples, n, threshold) > kStartSamples && sum >= 50LL * (long long)n;
}

bool SoundProcessing::isSilenceInBuffer(const short* samples, unsigned long n) const
{
    return silentAgainst(samples, n, m_noiseFloor);
}

void SoundProcessing::ConvertInt16ToFloat(const short* samples, unsigned long n, float* out) const
{
    for (unsigned long i = 0; i < n; ++i) {
        out[i] = float(samples[i]) * mul16bit2Float;
    }
}

void SoundProcessing::FindMaxForNormalization(const float* samples, unsigned long n)
{
    for (unsigned long i = 0; i < n; ++i) {
        m_outputPeak = std::max(m_outputPeak, std::fabs(samples[i]));
    }
}

void SoundProcessing::HandleSilence(const short* samples, unsigned long n)
{
    if (!isSilenceInBuffer(samples, n)) {
        m_silentBufferCount = 0;
        m_silentSampleCount = 0;
        return;
    }
    ++m_silentBufferCount;
    m_silentSampleCount += int(n);
    const int listening = m_silenceListeningTime.load();
    if (m_silentBufferCount >= listening && !m_speechEnded.load()) {
        endUtteranceWithTrailingRun(m_silentSampleCount, listening == 30 ? 0.9 : 0.5);
    }
    if (m_silentBufferCount > 1) {
        UpdateSilenceAvg(samples, n, false);
    }
}

void SoundProcessing::endUtteranceWithTrailingRun(int runSamples, double trimmedFraction)
{
    // Part of the trailing run is cut on playback (in output samples).
    m_silentSampleCount = int(double(runSamples) * trimmedFraction);
    m_silentSampleCount = int(float(m_silentSampleCount) / float(effectiveRatio()));
    m_trailingTrim = m_silentSampleCount;
    m_speechEnded.store(true);
}

void SoundProcessing::HandleSteadySound(const short* samples, unsigned long n)
{
    // The noise floor stays as it was learnt before the speech, so a loud sound that starts
    // during it and never pauses is never silent against it. Measured against the utterance's
    // own recent buffers, such a sound is silent buffer after buffer, as a voice is not for long.
    if (m_speechEnded.load() || n == 0) {
        return;
    }
    // Silence the learnt floor hears is the silence rule's; it breaks a steady run.
    const bool silent = m_silentBufferCount > 0;
    if (m_speechBufferCount >= 5) {
        int sum = 0;
        for (int p : m_speechPeaks) {
            sum += p;
        }
        if (!silent && silentAgainst(samples, n, sum / 5)) {
            ++m_steadyBufferCount;
            m_steadySampleCount += int(n);
        } else {
            m_steadyBufferCount = 0;
            m_steadySampleCount = 0;
        }
    }
    std::copy(std::begin(m_speechPeaks) + 1, std::end(m_speechPeaks), std::begin(m_speechPeaks));
    m_speechPeaks[4] = bufferPeak(samples, n);
    ++m_speechBufferCount;
    if (m_steadyBufferCount >= kSteadySoundBuffers && !m_speechEnded.load()) {
        // The steady sound is the room's new background: it ends the utterance like the longest
        // run of silence, mostly cut from the voice, and the next utterance starts from its level.
        endUtteranceWithTrailingRun(m_steadySampleCount, 0.9);
        std::copy(std::begin(m_speechPeaks), std::end(m_speechPeaks), std::begin(m_peakRing));
        m_peakRingFilled = 5;
    }
}

int SoundProcessing::DrainSoundTouch()
{
    int produced = 0;
    while (m_outputCount + m_receiveChunk <= m_outputCapacity) {
        float* dest = m_outputBuffer.data() + m_outputCount;
        const unsigned received = m_soundTouch->receiveSamples(dest, unsigned(m_receiveChunk));
        if (received == 0) {
            return produced;
        }
        FindMaxForNormalization(dest, received);
        m_outputCount += int(received);
        produced += int(received);
    }
    // The output is full: the utterance ends as if silence had been heard.
    m_speechEnded.store(true);
    return produced;
}

int SoundProcessing::Add16BitData(const short* samples, unsigned long n)
{
    n = std::min<unsigned long>(n, kScratchCapacity);
    if (m_clearRequested.load()) {
        ClearBuffer();
    }
    ++m_bufferCount;

    if (!m_speechStarted.load()) {
        if (m_bufferCount == 1) {
            // The first buffer only measures the room, but listening may begin as the person
            // speaks (the first listening, the microphone's return): it may hold the first word,
            // which plays when the next buffer starts speech.
            keepInPreRoll(samples, n);
            UpdateSilenceAvg(samples, n, true);
            return 0;
        }
        if (!isSpeachStart(samples, n)) {
            keepInPreRoll(samples, n);
            UpdateSilenceAvg(samples, n, true);
            return 0;
        }
        m_speechStarted.store(true);
        m_roomFloor = roomFloorUnder(samples, n);
        putPreRoll();
    } else if (!m_speechEnded.load()) {
        HandleSilence(samples, n);
        HandleSteadySound(samples, n);
    }

    ConvertInt16ToFloat(samples, n, m_scratch.data());
    if (n > 0) {
        m_soundTouch->putSamples(m_scratch.data(), unsigned(n));
    }
    HandlePitchCorrection(m_scratch.data(), n);
    const int produced = DrainSoundTouch();
    FindVoiceOnset();
    UpdateAnimationFrames();
    if (m_clearRequested.load()) {
        // A clear that arrived during this feed cancels its end of speech.
        m_speechEnded.store(false);
    }
    return produced;
}

int SoundProcessing::FlushProcessingBuffer()
{
    m_soundTouch->flush();
    m_flushed = true;
    return Add16BitData(nullptr, 0);
}

void SoundProcessing::HandlePitchCorrection(const float* samples, unsigned long n)
{
    if (m_soundMode.load() != VoiceModeLow || m_pitchSampleCount >= kPitchAnalysisAt) {
        return;
    }
    const int take = std::min<int>(kScratchCapacity - m_pitchSampleCount, int(n));
    std::copy(samples, samples + take, m_pitchBuffer.begin() + m_pitchSampleCount);
    m_pitchSampleCount += take;
    if (m_pitchSampleCount < kPitchAnalysisAt) {
        return;
    }

    const int count = m_pitchSampleCount;
    std::vector<float> filtered(std::size_t(count) + 6, 0.0f);
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < 5; ++k) {
            filtered[std::size_t(i + k)] += m_pitchBuffer[std::size_t(i)] * kLowPass[k];
        }
    }
    const int window = (count - kPitchWindowStart) / 3;
    float best = 1200.0f;
    bool accepted = false;
    for (int w = 0; w < 3; ++w) {
        const float f =
            autoCorrelation(filtered.data() + kPitchWindowStart + w * window, window, kBinSize, kSampleRate);
        if (f > 20.0f && f < 700.0f && f < best) {
            best = f;
            accepted = true;
        }
    }
    if (!accepted) {
        return;
    }
    m_detectedPitch.store(int(best));
    float shift = 2.0f;
    if (best >= 260.0f) {
        shift = 0.0f;
    } else if (best >= 170.0f) {
        shift = ((260.0f - best) / -90.0f + 1.0f) * -2.0f + 2.0f;
    }
    if (shift == m_pitchSemiTones.load()) {
        return;
    }
    // Restart the utterance at the corrected pitch. The levels and the onset found so far belong to
    // the output that goes; kept, they would move the mouth out of step with the new one. The
    // pre-roll goes in again before the speech: it holds the soft start of the first word.
    m_soundTouch->clear();
    m_outputCount = 0;
    m_outputPeak = 0;
    RestartMouthLevels();
    m_pitchSemiTones.store(shift);
    m_soundTouch->setPitchSemiTones(double(shift));
    // The scratch buffer is free: the buffer it held is in m_pitchBuffer by now.
    putPreRoll();
    m_soundTouch->putSamples(m_pitchBuffer.data(), unsigned(count));
}

float SoundProcessing::autoCorrelation(const float* x, int n, int maxLag, int rate)
{
    const int m = std::min(maxLag, n);
    if (m <= 10) {
        return 0.0f;
    }
    float bestValue = 0.0f;
    int bestLag = 0;
    for (int lag = 10; lag < m; ++lag) {
        float c = 0.0f;
        for (int j = 0; j < m - lag; ++j) {
            c += x[j] * x[j + lag];
        }
        if (c > bestValue) {
            bestValue = c;
            bestLag = lag;
        }
    }
    return bestLag == 0 ? 0.0f : float(rate / bestLag);
}

void SoundProcessing::FindVoiceOnset()
{
    if (m_onsetFound) {
        return;
    }
    // The output opens with what the microphone heard before the speech (the pre-roll, the quiet
    // start of the buffer that started it): played, the voice would come late and the mouth would
    // move over silence. Only what is at the room's own level goes: the soft start of a word is
    // far below the level that starts speech, and cut, "thanks" would be heard as "anks".
    while (m_onsetScan + kOnsetBlock <= m_outputCount) {
        if (voicedSamples(m_outputBuffer.data() + m_onsetScan, kOnsetBlock, m_roomFloor) >= kLoudSamples) {
            m_leadingCut = std::max(0, m_onsetScan - kOnsetBlock);
            m_onsetFound = true;
            return;
        }
        m_onsetScan += kOnsetBlock;
    }
    if (m_speechEnded.load() || m_flushed) {
        // Nothing stands out from the noise: all of it plays.
        m_onsetFound = true;
    }
}

void SoundProcessing::UpdateAnimationFrames()
{
    const int capacity = int(m_mouthLevels.size());
    if (m_mouthLevelCount >= capacity) {
        platform::logWarning(QStringLiteral("Warning: Audio Bins full"));
    } else if (m_onsetFound) {
        const int voiced = m_outputCount - m_leadingCut;
        // A complete output that plays to its last sample (no silence ended it) gets a level for its
        // last, shorter bin too: its voice would otherwise play under a closed mouth.
        const bool lastPart = m_flushed && m_trailingTrim == 0;
        const int complete =
            std::min(lastPart ? (voiced + kBinSize - 1) / kBinSize : voiced / kBinSize, capacity);
        for (int b = m_mouthLevelCount; b < complete; ++b) {
            if (m_mouthLevels[std::size_t(b)] != -1) {
                continue;
            }
            int histogram[32] = {};
            const float* bin = m_outputBuffer.data() + m_leadingCut + std::size_t(b) * kBinSize;
            const int length = std::min(kBinSize, voiced - b * kBinSize);
            for (int i = 0; i < length; ++i) {
                const int k = std::min(int(std::fabs(bin[i]) * 32.0f), 31);
                ++histogram[k];
            }
            int level = 0;
            for (int k = 31; k >= 0; --k) {
                if (histogram[k] >= kLevelThreshold) {
                    level = k;
                    break;
                }
            }
            m_mouthLevels[std::size_t(b)] = level << 10;
            m_mouthLevelCount = b + 1;
            if (voicedSamples(bin, length, m_roomFloor) >= kLoudSamples) {
                m_voicedBins = b + 1;
            }
        }
    }
    if (m_speechEnded.load()) {
        SyncAnimationFrames();
    }
}

void SoundProcessing::setMouthLevelsHandler(MouthLevelsHandler handler)
{
    std::scoped_lock lock(m_handlerMutex);
    m_mouthLevelsHandler = std::move(handler);
}

void SoundProcessing::SyncAnimationFrames()
{
    // The mouth moves up to the last bin that holds voice and closes after it. Even the lowest
    // level draws an open mouth, and what follows the voice is the room's quiet that ended the
    // utterance, as long as the anchor's voice stretches it: the part of it that still plays
    // must not move the mouth. Never more levels than bins that play.
    const int count = std::min(m_voicedBins, (playableCount() + kBinSize - 1) / kBinSize);
    std::scoped_lock lock(m_handlerMutex);
    if (m_mouthLevelsHandler) {
        m_mouthLevelsHandler(m_mouthLevels.data(), count, 0);
    }
}

int SoundProcessing::playableCount() const
{
    const int end = m_trailingTrim != 0 ? std::max(m_outputCount - m_trailingTrim, 0) : m_outputCount;
    return std::max(end - m_leadingCut, 0);
}

int SoundProcessing::ReadFromBuffer(void* out, unsigned long start, int max) const
{
    const long end = playableCount();
    if (end <= long(start) || max <= 0) {
        return 0;
    }
    const int k = int(std::min<long>(end - long(start), max));
    const float gain = m_outputPeak == 0.0f ? float(kNormalisedPeak) : float(kNormalisedPeak) / m_outputPeak;
    auto* dest = static_cast<std::int16_t*>(out);
    const float* src = m_outputBuffer.data() + m_leadingCut + start;
    for (int i = 0; i < k; ++i) {
        const float y = std::clamp(src[i] * gain, -float(kNormalisedPeak), float(kNormalisedPeak));
        dest[i] = std::int16_t(y);
    }
    return k;
}

short SoundProcessing::mixAudioSamples(short a, short b)
{
    const float fa = float(a) / 32768.0f;
    const float fb = float(b) / 32768.0f;
    float m = fa + fb - fa * fb;
    m = std::min(m, 1.0f);
    if (m < -1.0f) {
        return -32768;
    }
    // Two near-full-scale samples round m up to exactly 1.0 in single precision; 32768 would
    // wrap to the most negative sample, a loud click in the echo.
    return short(std::min(int(m * 32768.0f), 32767));
}
