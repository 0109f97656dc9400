#pragma once

#include <cstdint>
#include <optional>

// Decides how many times each picture is encoded so that the output runs at its own constant
// frame rate: a picture that comes too early is dropped, one after a gap is repeated, exactly
// as the usual command-line transcoder does it. Times are counted in output frames.
class VideoSync
{
  public:
    enum class Method { Passthrough, Cfr, Vscfr, Vfr };

    struct Decision
    {
        int previousCopies = 0; // the previous picture first fills a gap this many times
        int copies = 0;         // pictures written in all (previous copies included)
        // The gap before this picture needs more copies than the limit allows; nothing is
        // written for it (copies 0) and the caller gives up.
        bool tooManyCopies = false;
    };

    // maxCopies: the most copies of one picture a gap may ask for.
    explicit VideoSync(Method method, int maxCopies = kDefaultMaxCopies)
        : mMethod(method), mMaxCopies(maxCopies)
    {
    }
    static constexpr int kDefaultMaxCopies = 100000;

    // `inputTime`: the picture's time in output frames; `duration`: its length in output frames.
    // Without a picture (end of stream) the last picture may be repeated to close the gap.
    [[nodiscard]] Decision decide(std::optional<double> inputTime, double duration);
    // The picture just written got nextPts(); the next one gets the following frame.
    void advance()
    {
        ++mSyncOpts;
        ++mFrameNumber;
    }
    int64_t nextPts() const { return mSyncOpts; }
    int64_t framesWritten() const { return mFrameNumber; }

  private:
    Method mMethod;
    int mMaxCopies;
    int64_t mSyncOpts = 0;
    int64_t mFrameNumber = 0;
    int mLastPreviousCopies[3] = {0, 0, 0};
};
