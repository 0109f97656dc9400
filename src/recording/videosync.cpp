#include "recording/videosync.h"

#include <algorithm>
#include <cmath>

namespace {

int middleOfThree(int a, int b, int c)
{
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

} // namespace

VideoSync::Decision VideoSync::decide(std::optional<double> inputTime, double duration)
{
    Decision decision;
    if (!inputTime) {
        decision.previousCopies = decision.copies =
            middleOfThree(mLastPreviousCopies[0], mLastPreviousCopies[1], mLastPreviousCopies[2]);
    } else {
        double syncIpts = *inputTime;
        double delta0 = syncIpts - static_cast<double>(mSyncOpts); // drift of this picture
        double delta = delta0 + duration;
        decision.copies = 1;

        // A picture that starts a little before its slot but still covers it is clipped to it.
        if (delta0 < 0 && delta > 0 && mMethod != Method::Passthrough) {
            syncIpts = static_cast<double>(mSyncOpts);
            duration += delta0;
            delta0 = 0;
        }

        switch (mMethod) {
        case Method::Vscfr:
            // The first picture is not repeated to fill the time before it.
            if (mFrameNumber == 0 && delta0 >= 0.5) {
                delta = duration;
                delta0 = 0;
                mSyncOpts = std::llrint(syncIpts);
            }
            [[fallthrough]];
        case Method::Cfr:
            if (delta < -1.1) {
                decision.copies = 0;
            } else if (delta > 1.1) {
                // A stamp far ahead of the others would ask for copies without end.
                if (!(delta < double(mMaxCopies) + 0.5)) {
                    decision.tooManyCopies = true;
                    decision.copies = 0;
                    break;
                }
                decision.copies = static_cast<int>(std::lrint(delta));
                if (delta0 > 1.1) {
                    decision.previousCopies = static_cast<int>(std::llrint(delta0 - 0.6));
                }
            }
            break;
        case Method::Vfr:
            if (delta <= -0.6) {
                decision.copies = 0;
            } else if (delta > 0.6) {
                mSyncOpts = std::llrint(syncIpts);
            }
            break;
        case Method::Passthrough:
            mSyncOpts = std::llrint(syncIpts);
            break;
        }
    }
    decision.previousCopies = std::min(decision.previousCopies, decision.copies);
    mLastPreviousCopies[2] = mLastPreviousCopies[1];
    mLastPreviousCopies[1] = mLastPreviousCopies[0];
    mLastPreviousCopies[0] = decision.previousCopies;
    return decision;
}
