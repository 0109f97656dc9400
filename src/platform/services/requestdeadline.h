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

} // namespace platform
