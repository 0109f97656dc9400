#pragma once

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QVariant>

namespace platform {

// The whole of a request, every hop, the body sent and the answer read, must be done within its
// deadline (curl's --max-time), whatever its pace: a server that answers slowly but steadily is
// given up on as surely as a silent one. Each sender sizes it to what the request carries. A
// request past its deadline ends with kDeadlineError, and its error string says how long it had.
inline constexpr auto kDeadlineAttribute = QNetworkRequest::Attribute(QNetworkRequest::User + 1);
inline constexpr QNetworkReply::NetworkError kDeadlineError = QNetworkReply::TimeoutError;

inline void setRequestDeadline(QNetworkRequest& request, double seconds)
{
    request.setAttribute(kDeadlineAttribute, seconds);
}

// The request's deadline in seconds, or 0 when it has none.
inline double requestDeadline(const QNetworkRequest& request)
{
    bool ok = false;
    const double seconds = request.attribute(kDeadlineAttribute).toDouble(&ok);
    return ok && seconds > 0 ? seconds : 0;
}

// How long a whole request may take, from what it carries: the silence its server is allowed
// before answering (its time-out), a margin for connecting and a few round trips, and its bytes at
// the pace of a poor but working link, slower for what is sent than for what comes back. A sane
// server meets it with room; a steady trickle does not.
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
