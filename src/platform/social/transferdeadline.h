#pragma once

#include <QtGlobal>

namespace platform {

// How long a whole request may take (its deadline, see services/requestdeadline.h), from what it
// carries: the silence its server is allowed before answering (its time-out), a margin for
// connecting and a few round trips, and its bytes at the pace of a poor but working link, slower
// for what is sent than for what comes back. A sane server meets it with room; a steady trickle
// does not.
inline constexpr double kDeadlineMargin = 30;
inline constexpr double kSaneAnswerBytesPerSecond = 64 * 1024;
inline constexpr double kSaneSentBytesPerSecond = 16 * 1024;
// What a JSON answer, a word or a small page comes to, with room.
inline constexpr qint64 kSmallAnswerBytes = 64 * 1024;

constexpr double transferDeadline(double timeout, qint64 answerBytes, qint64 sentBytes = 0)
{
    return timeout + kDeadlineMargin + double(answerBytes) / kSaneAnswerBytesPerSecond +
           double(sentBytes) / kSaneSentBytesPerSecond;
}

} // namespace platform
