#pragma once

#include "platform/social/socialclient.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QVariant>

namespace platform {

// What a finished HTTP exchange with the social network means: the parsed answer, or the
// error to report. Network failures come first (an answer that broke off after its status too),
// then the service's own error shapes, then the HTTP status; a body that is no JSON is an error
// too, never a silent empty answer.
struct SocialAnswer
{
    bool ok = false;
    QVariant value;
    SocialError error;

    [[nodiscard]] static SocialAnswer read(QNetworkReply::NetworkError network, const QString& networkText,
                                           int httpStatus, const QByteArray& body);
    // The error of a connection that failed before any answer.
    [[nodiscard]] static SocialError networkError(QNetworkReply::NetworkError network, const QString& text);
};

} // namespace platform
