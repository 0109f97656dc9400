#include "platform/social/socialanswer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace platform {

SocialError SocialAnswer::networkError(QNetworkReply::NetworkError network, const QString& text)
{
    switch (network) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
        return {SocialClient::kNotConnected, SocialClient::kNetworkErrorDomain,
                QStringLiteral("The Internet connection appears to be offline.")};
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        // A transfer that stood still until its time-out ends as "cancelled" in Qt.
        return {-1001, SocialClient::kNetworkErrorDomain, QStringLiteral("The request timed out.")};
    case QNetworkReply::RemoteHostClosedError:
        return {-1005, SocialClient::kNetworkErrorDomain, QStringLiteral("The network connection was lost.")};
    default:
        return {-1, SocialClient::kNetworkErrorDomain,
                text.isEmpty() ? QStringLiteral("Network error") : text};
    }
}

namespace {

// Whether the error only restates an HTTP error status: the answer itself came whole.
bool isStatusError(QNetworkReply::NetworkError network, int httpStatus)
{
    return httpStatus >= 400 &&
           ((network >= QNetworkReply::ContentAccessDenied &&
             network <= QNetworkReply::UnknownContentError) ||
            (network >= QNetworkReply::InternalServerError && network <= QNetworkReply::UnknownServerError) ||
            network == QNetworkReply::ProtocolInvalidOperationError ||
            network == QNetworkReply::ProxyAuthenticationRequiredError);
}

} // namespace

SocialAnswer SocialAnswer::read(QNetworkReply::NetworkError network, const QString& networkText,
                                int httpStatus, const QByteArray& body)
{
    SocialAnswer answer;
    // An answer that broke off (a reset, a bad chunk, a cut, a deadline) failed whatever its status
    // said when it began, and what came of its body is not the service's word. Only an error status
    // answered whole lets the body speak: it says more than the status alone.
    if (network != QNetworkReply::NoError && !isStatusError(network, httpStatus)) {
        answer.error = networkError(network, networkText);
        return answer;
    }
    // The answer may be a bare value ("0", "true"): read it as the one element of a list.
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]", &parse);
    const bool parsed = parse.error == QJsonParseError::NoError && doc.array().size() == 1;
    const QJsonValue value = parsed ? doc.array().at(0) : QJsonValue();
    if (value.isObject()) {
        const QJsonObject o = value.toObject();
        if (o.contains(QLatin1String("error_code"))) {
            answer.error = {o.value(QLatin1String("error_code")).toInt(), SocialClient::kErrorDomain,
                            o.value(QLatin1String("error_msg")).toString()};
            return answer;
        }
        if (o.value(QLatin1String("error")).isObject()) {
            const QJsonObject e = o.value(QLatin1String("error")).toObject();
            answer.error = {e.value(QLatin1String("code")).toInt(), SocialClient::kErrorDomain,
                            e.value(QLatin1String("message")).toString()};
            return answer;
        }
    }
    if (httpStatus < 200 || httpStatus > 299) {
        answer.error = {httpStatus, SocialClient::kErrorDomain,
                        QStringLiteral("The server answered with status %1").arg(httpStatus)};
        return answer;
    }
    if (!parsed) {
        answer.error = {10000, SocialClient::kErrorDomain,
                        QStringLiteral("The server's answer could not be read")};
        return answer;
    }
    answer.ok = true;
    answer.value = value.toVariant();
    return answer;
}

} // namespace platform
