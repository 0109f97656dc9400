/*
 * Plays the browser for the social network's login page: follow requests the page, pageLoaded
 * finds the grant or refuse link in it and requests that link without following redirects, and
 * linkAnswered requests the Location it was sent to, whose end traces the outcome. m_busy counts
 * follows in flight; the first takes a ServiceTransfers token and the last call of done drops it,
 * so the driver's clock waits while any follow is under way. Each follow that gets past the Ignore
 * and NoBrowser checks ends in exactly one call of done, on every failure path as well as on
 * success.
 */
#include "socialloginfollower.h"

#include "platform/foundation/trace.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

// Exact, case-sensitive matches only: "Grant" or " grant" gives no answer.
std::optional<SocialLoginFollower::Answer> SocialLoginFollower::parseAnswer(const QString& text)
{
    if (text == QLatin1String("grant")) {
        return Answer::Grant;
    }
    if (text == QLatin1String("refuse")) {
        return Answer::Refuse;
    }
    if (text == QLatin1String("ignore")) {
        return Answer::Ignore;
    }
    if (text == QLatin1String("nobrowser")) {
        return Answer::NoBrowser;
    }
    return std::nullopt;
}

bool SocialLoginFollower::isLoginPage(const QUrl& url)
{
    // Only the scheme and path are checked, so a login page on any host and with any query counts.
    return url.scheme() == QLatin1String("http") && url.path() == QLatin1String("/social/dialog/oauth");
}

void SocialLoginFollower::follow(const QUrl& page)
{
    // Ignore and NoBrowser trace and return without counting in m_busy, so they never hold the
    // driver's clock; the URL opener tells the two apart through opensPage.
    if (m_answer == Answer::Ignore) {
        platform::Trace::event(QStringLiteral("social-login"), QStringLiteral("ignored"));
        return;
    }
    if (m_answer == Answer::NoBrowser) {
        platform::Trace::event(QStringLiteral("social-login"), QStringLiteral("no browser"));
        return;
    }
    // Only the first of overlapping follows takes the token; later ones only raise the count, and
    // done drops the token when the count is back to zero.
    if (m_busy++ == 0) {
        m_transfer.emplace();
    }
    QNetworkReply* reply = m_network.get(QNetworkRequest(page));
    // The reply is the connection's context, so the connection goes with the reply; the lambda
    // captures this, so the follower has to outlive its replies.
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [this, reply, page] { pageLoaded(reply, page); });
}

void SocialLoginFollower::pageLoaded(QNetworkReply* reply, const QUrl& page)
{
    // deleteLater leaves the reply readable for the rest of this call.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        done(QStringLiteral("failed: the login page did not load (%1)").arg(reply->errorString()));
        return;
    }
    // Only Grant and Refuse get this far, so anything but Grant picks the refuse link.
    const QString which = m_answer == Answer::Grant ? QStringLiteral("grant") : QStringLiteral("refuse");
    const QString html = QString::fromUtf8(reply->readAll());
    // The id must be followed by whitespace and then href, in that order; for id="grant"
    // href="/cb?a=1&amp;b=2" the capture is /cb?a=1&amp;b=2, which the next steps turn into
    // /cb?a=1&b=2 resolved against the page.
    const QRegularExpression link(QStringLiteral("id=\"%1\"\\s+href=\"([^\"]*)\"").arg(which));
    const QRegularExpressionMatch match = link.match(html);
    if (!match.hasMatch()) {
        done(QStringLiteral("failed: the login page has no %1 link").arg(which));
        return;
    }
    QString href = match.captured(1);
    href.replace(QLatin1String("&amp;"), QLatin1String("&"));
    QNetworkRequest request(page.resolved(QUrl::fromEncoded(href.toUtf8())));
    // The redirect has to be read here, from the Location header, so Qt must not follow it by
    // itself.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* next = m_network.get(request);
    QObject::connect(next, &QNetworkReply::finished, next,
                     [this, next, which] { linkAnswered(next, which); });
}

void SocialLoginFollower::linkAnswered(QNetworkReply* reply, const QString& which)
{
    reply->deleteLater();
    const QUrl location = QUrl::fromEncoded(reply->rawHeader("Location"));
    // A reply with no Location, such as a plain 200 page, ends the follow as failed.
    if (!location.isValid() || location.isEmpty()) {
        done(QStringLiteral("failed: the %1 link did not redirect").arg(which));
        return;
    }
    // The redirect ends at the program's own listener, as the browser's request would.
    QNetworkReply* back = m_network.get(QNetworkRequest(location));
    QObject::connect(back, &QNetworkReply::finished, back, [this, back, which] {
        back->deleteLater();
        if (back->error() != QNetworkReply::NoError) {
            done(QStringLiteral("failed: the program did not take the login (%1)").arg(back->errorString()));
        } else {
            done(which == QLatin1String("grant") ? QStringLiteral("granted") : QStringLiteral("refused"));
        }
    });
}

void SocialLoginFollower::done(const QString& outcome)
{
    // The count drops before the trace, so the clock's wait is already over when the outcome is
    // written.
    if (--m_busy == 0) {
        m_transfer.reset();
    }
    platform::Trace::event(QStringLiteral("social-login"), outcome);
}
