#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <optional>

namespace platform {

// A sign-in, a token, the program's key or a name the user gave is for the host it was made for,
// never for wherever that host sends the request on. A request says what it carries: the headers
// set through setCredentialHeader() and the kind of its body (markBody()). On a redirect to
// another origin (scheme, host and port, compared as browsers do) a marked header is dropped, and
// so is every header not known to be harmless, marked or not: a sender that forgets to mark one
// loses it on the other host rather than giving it away. A body that carries a secret, or whose
// kind nobody said, is not sent to another host at all: that redirect is refused. Within the
// origin everything goes on as it was.
class CredentialRule
{
  public:
    enum class Body {
        None,
        Plain,
        Secret,
    };

    // Sets the header and marks it as one that stays with the request's own host.
    static void setCredentialHeader(QNetworkRequest& request, const QByteArray& name,
                                    const QByteArray& value);
    // Says what the request's body carries: Secret for a password or a token.
    static void markBody(QNetworkRequest& request, Body kind);

    [[nodiscard]] static QList<QByteArray> credentialHeadersOf(const QNetworkRequest& request);
    // A body nobody marked counts as a secret one.
    [[nodiscard]] static Body bodyOf(const QNetworkRequest& request, bool hasBody);
    [[nodiscard]] static bool sameOrigin(const QUrl& a, const QUrl& b);

    struct Hop
    {
        // The headers (by name, as the request has them) that do not go on to `to`.
        QList<QByteArray> dropped;
        // Why the redirect is not followed at all.
        std::optional<QString> refusal;
    };
    // What a redirect with `status` of a `verb` request does with what it carries, from `from` to
    // `to`: `headers` are the names of the request's headers, `credentialHeaders` those marked.
    [[nodiscard]] static Hop forRedirect(const QUrl& from, const QUrl& to, int status, const QByteArray& verb,
                                         const QList<QByteArray>& headers,
                                         const QList<QByteArray>& credentialHeaders, Body body);
    // forRedirect() over `next`, the request still addressed to the hop it leaves; drops from it
    // what stays behind. Why the redirect is refused, or nothing.
    [[nodiscard]] static std::optional<QString>
    applyToRedirect(QNetworkRequest& next, const QUrl& to, int status, const QByteArray& verb, bool hasBody);
};

} // namespace platform
