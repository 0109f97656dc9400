#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace soundtouch {
class SoundTouch;
}

class TalkAnimation;

// The voice pipeline: fed the microphone one buffer at a time, it learns the background noise,
// finds the start and end of speech, changes the voice with SoundTouch for the active anchor,
// keeps the changed voice (at most 15 s) with one mouth level per 0.1 s, and gives it back
// normalised for playback.
//
// Threads: Add16BitData and FlushProcessingBuffer run on the recorder's thread under
// feedMutex(). The main thread reads the speech flags, requests clears, and flushes, syncs,
// reads and switches the mode only while the recorder is stopped.
class SoundProcessing
{
  public:
    static constexpr int kSampleRate = 22050;
    static constexpr unsigned long kOutputCapacity = 330750;
    static constexpr unsigned long kReceiveChunk = 2048;
    static constexpr int kBinSize = 2205;
    static constexpr int kScratchCapacity = 22050;
    static constexpr float mul16bit2Float = 1.0f / 32768.0f;
    static constexpr int kNormalisedPeak = 25000;

    enum VoiceMode { VoiceModeHigh = 0, VoiceModeLow = 1 };

    // Where the mouth levels go: (levels, count, chunksToRepeatAtEnd), as the talk animation's
    // setAudioChunks takes them. Called on the recorder's thread.
    using MouthLevelsHandler = std::function<void(const int* levels, int count, int chunksToRepeatAtEnd)>;

    SoundProcessing(unsigned long capacity = kOutputCapacity, unsigned long chunk = kReceiveChunk);
    ~SoundProcessing();
    SoundProcessing(const SoundProcessing&) = delete;
    SoundProcessing& operator=(const SoundProcessing&) = delete;

    void SetSoundMode(int mode);
    void SetSilenceListeningTime(int longer);
    void ClearBuffer();
    // Feeds one buffer (at most 22050 samples); returns the output samples it produced.
    int Add16BitData(const short* samples, unsigned long n);
    int FlushProcessingBuffer();
    // Up to max normalised samples from output index start on; the count written.
    int ReadFromBuffer(void* out, unsigned long start, int max) const;
    int CopyBuffer(void* out, int max) const { return ReadFromBuffer(out, 0, max); }
    void SyncAnimationFrames();

    static short mixAudioSamples(short a, short b);
    // Pitch estimate of a window: rate / best lag, or 0 when none is positive.
    static float autoCorrelation(const float* x, int n, int maxLag, int rate);

    // The talk animation that receives the mouth levels; not owned.
    void setTalkAnimation(TalkAnimation* animation) { m_talkAnimation.store(animation); }
    [[nodiscard]] TalkAnimation* talkAnimation() const { return m_talkAnimation.load(); }
    void setMouthLevelsHandler(MouthLevelsHandler handler);
    // Orders the recorder's feeds and flushes among themselves.
    [[nodiscard]] std::mutex& feedMutex() { return m_feedMutex; }

    // Flags shared with the main thread.
    [[nodiscard]] bool speechStarted() const { return m_speechStarted.load(); }
    [[nodiscard]] bool speechEnded() const { return m_speechEnded.load(); }
    void setSpeechEnded(bool ended) { m_speechEnded.store(ended); }
    [[nodiscard]] bool clearRequested() const { return m_clearRequested.load(); }
    void setClearRequested(bool requested) { m_clearRequested.store(requested); }

    [[nodiscard]] int soundMode() const { return m_soundMode.load(); }
    [[nodiscard]] int silenceListeningTime() const { return m_silenceListeningTime.load(); }
    [[nodiscard]] int detectedPitch() const { return m_detectedPitch.load(); }
    [[nodiscard]] float pitchSemiTones() const { return m_pitchSemiTones.load(); }
    [[nodiscard]] int outputCount() const { return m_outputCount; }
    [[nodiscard]] float outputPeak() const { return m_outputPeak; }
    [[nodiscard]] int trailingTrim() const { return m_trailingTrim; }
    [[nodiscard]] int noiseFloor() const { return m_noiseFloor; }
    [[nodiscard]] int bufferCount() const { return m_bufferCount; }
    [[nodiscard]] int mouthLevelCount() const { return m_mouthLevelCount; }
    [[nodiscard]] const int* mouthLevels() const { return m_mouthLevels.data(); }
    [[nodiscard]] int mouthLevelCapacity() const { return int(m_mouthLevels.size()); }
    [[nodiscard]] const float* outputBuffer() const { return m_outputBuffer.data(); }
    // The number of samples playback will read (the output less the quiet before the voice and
    // the trimmed tail).
    [[nodiscard]] int playableCount() const;
    // Output samples before the voice that playback and the mouth skip.
    [[nodiscard]] int leadingCut() const { return m_leadingCut; }
    // Rate times tempo of the current mode, limited to 0.2..2.0.
    [[nodiscard]] double effectiveRatio() const;

    // Buffers of a sound that stays as steady as a background (a fan, a hum, traffic started
    // after the noise was learnt) that end an utterance as a run of silence would: the longest
    // run of silence the pipeline ever listens to.
    static constexpr int kSteadySoundBuffers = 30;
    // The output is searched for the voice's onset in blocks of 10 ms; the block before the first
    // one that stands out from the room's noise is kept, so that no part of a syllable is cut.
    static constexpr int kOnsetBlock = kBinSize / 10;
    // The quiet buffers kept before the speech: a soft start (an "s", an "f", a breath) stays
    // under the level that starts speech for up to this many buffers and reaches the voice
    // changer through them.
    static constexpr int kPreRollBuffers = 3;
    // Input samples kept before the first sound of the pre-roll that stands out from the room.
    static constexpr int kPreRollMargin = 5 * kOnsetBlock;

  private:
    void initSoundTouch();
    void UpdateSilenceAvg(const short* samples, unsigned long n, bool recompute);
    [[nodiscard]] bool isSpeachStart(const short* samples, unsigned long n) const;
    [[nodiscard]] int roomFloorUnder(const short* speech, unsigned long n) const;
    void keepInPreRoll(const short* samples, unsigned long n);
    [[nodiscard]] int preRollPlayedFrom() const;
    void putPreRoll();
    [[nodiscard]] bool isSilenceInBuffer(const short* samples, unsigned long n) const;
    void ConvertInt16ToFloat(const short* samples, unsigned long n, float* out) const;
    void HandlePitchCorrection(const float* samples, unsigned long n);
    void FindMaxForNormalization(const float* samples, unsigned long n);
    void UpdateAnimationFrames();
    int DrainSoundTouch();
    void FindVoiceOnset();
    void RestartMouthLevels();
    void HandleSilence(const short* samples, unsigned long n);
    void HandleSteadySound(const short* samples, unsigned long n);
    void endUtteranceWithTrailingRun(int runSamples, double trimmedFraction);

    std::unique_ptr<soundtouch::SoundTouch> m_soundTouch;
    std::atomic<int> m_soundMode{-1};
    std::vector<float> m_outputBuffer;
    int m_outputCount = 0;
    unsigned long m_outputCapacity;
    unsigned long m_receiveChunk;
    float m_outputPeak = 0;
    // The last buffers before the speech, oldest first, one after the other: the quiet ones, and
    // the first one after a clear, which may already hold the first word.
    std::vector<std::int16_t> m_preRoll;
    int m_preRollCount = 0;
    int m_preRollLengths[kPreRollBuffers] = {};
    int m_preRollBufferCount = 0;
    std::vector<float> m_scratch;
    int m_bufferCount = 0;
    int m_noiseFloor = 0;
    // The room's own level that voice stands out from: the quietest of the recent buffers, which
    // the soft start of a word cannot raise.
    int m_roomFloor = 0;
    int m_peakRing[5] = {0, 0, 0, 0, 0};
    // Slots of m_peakRing that hold a measured peak (the newest ones); the others still hold the
    // zero they were made with.
    int m_peakRingFilled = 0;
    std::atomic<bool> m_speechStarted{false};
    std::atomic<bool> m_speechEnded{false};
    int m_silentBufferCount = 0;
    int m_silentSampleCount = 0;
    // The peaks of the last five buffers of the utterance, and the run of buffers that were
    // silent against them: a sound as steady as a background.
    int m_speechPeaks[5] = {0, 0, 0, 0, 0};
    int m_speechBufferCount = 0;
    int m_steadyBufferCount = 0;
    int m_steadySampleCount = 0;
    int m_trailingTrim = 0;
    std::atomic<int> m_silenceListeningTime{5};
    std::atomic<bool> m_clearRequested{false};
    std::vector<float> m_pitchBuffer;
    int m_pitchSampleCount = 0;
    std::atomic<int> m_detectedPitch{2};
    std::atomic<float> m_pitchSemiTones{2.0f};
    std::vector<int> m_mouthLevels;
    int m_mouthLevelCount = 0;
    // The bins up to the last one that holds voice: the mouth closes after them.
    int m_voicedBins = 0;
    // Where playback and the mouth levels start: the voice's onset less one block. Undecided until
    // a block that stands out from the room is found or the utterance ends; searched from
    // m_onsetScan on.
    int m_leadingCut = 0;
    bool m_onsetFound = false;
    int m_onsetScan = 0;
    // The output is complete: SoundTouch has been flushed.
    bool m_flushed = false;
    std::atomic<TalkAnimation*> m_talkAnimation{nullptr};
    std::mutex m_handlerMutex;
    MouthLevelsHandler m_mouthLevelsHandler;
    std::mutex m_feedMutex;
};
