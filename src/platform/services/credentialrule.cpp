/*
 * Decides what a request loses when a redirect leaves its origin. Senders record two things on the
 * request itself, in two custom attributes: the names of headers that carry credentials, and the
 * kind of body. applyToRedirect() reads these back together with the request's header names and
 * asks forRedirect() for a Hop. It then either returns the refusal or blanks every dropped header.
 * Within one origin nothing changes; across origins, a secret body that would be sent again
 * refuses the hop, and otherwise marked headers and any header outside the harmless list are
 * dropped.
 */
#include "platform/services/credentialrule.h"

#include <algorithm>

namespace platform {

namespace {

// Custom request attributes: one holds the marked header names as a QList<QByteArray>, the other
// the body kind as the int of a Body. Both are copied along with the QNetworkRequest that carries
// them.
const auto kCredentialHeadersAttribute =
    static_cast<QNetworkRequest::Attribute>(QNetworkRequest::User + 0x43);
const auto kBodyAttribute = static_cast<QNetworkRequest::Attribute>(QNetworkRequest::User + 0x44);

// Headers that say how to answer, never who asks: they go on to another host unless marked.
bool harmless(const QByteArray& name)
{
    // Kept in lower case and compared against the lowered name, so a header sent as "Content-Type"
    // matches.
    static const QList<QByteArray> kHarmless = {"accept",        "accept-encoding", "accept-language",
                                                "cache-control", "content-length",  "content-type",
                                                "if-range",      "range",           "user-agent"};
    return kHarmless.contains(name.toLower());
}

bool listed(const QList<QByteArray>& names, const QByteArray& name)
{
    // Header names differ only in case on the wire, so a marked "Authorization" and a sent
    // "authorization" count as one header here.
    const QByteArray lower = name.toLower();
    return std::any_of(names.cbegin(), names.cend(),
                       [&](const QByteArray& n) { return n.toLower() == lower; });
}

// Whether the next request sends the body again: 303, and 301 or 302 after a POST, go on as a GET
// without it (as browsers do).
bool bodyGoesOn(int status, const QByteArray& verb)
{
    // Example: a 307 after a POST re-sends the body (true); a 303 never does (false); a 302 after
    // a PUT still does (true).
    if (status == 303)
        return false;
    if ((status == 301 || status == 302) && verb == "POST")
        return false;
    return true;
}

int portOf(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
}

QString originOf(const QUrl& url)
{
    // Used only in the refusal message. User info, path, query and fragment are removed, so a
    // password in the address never reaches the words shown.
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString();
}

} // namespace

void CredentialRule::setCredentialHeader(QNetworkRequest& request, const QByteArray& name,
                                         const QByteArray& value)
{
    request.setRawHeader(name, value);
    // Marks accumulate across calls; setting the same header twice, in any case, lists it once.
    QList<QByteArray> marked = credentialHeadersOf(request);
    if (!listed(marked, name))
        marked.append(name);
    request.setAttribute(kCredentialHeadersAttribute, QVariant::fromValue(marked));
}

void CredentialRule::markBody(QNetworkRequest& request, Body kind)
{
    request.setAttribute(kBodyAttribute, static_cast<int>(kind));
}

QList<QByteArray> CredentialRule::credentialHeadersOf(const QNetworkRequest& request)
{
    return request.attribute(kCredentialHeadersAttribute).value<QList<QByteArray>>();
}

CredentialRule::Body CredentialRule::bodyOf(const QNetworkRequest& request, bool hasBody)
{
    if (!hasBody)
        return Body::None;
    const QVariant kind = request.attribute(kBodyAttribute);
    // An unmarked body counts as Secret, so forgetting markBody() refuses a cross-origin hop
    // rather than letting the body go on.
    return kind.isValid() ? static_cast<Body>(kind.toInt()) : Body::Secret;
}

bool CredentialRule::sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && portOf(a) == portOf(b);
}

CredentialRule::Hop CredentialRule::forRedirect(const QUrl& from, const QUrl& to, int status,
                                                const QByteArray& verb, const QList<QByteArray>& headers,
                                                const QList<QByteArray>& credentialHeaders, Body body)
{
    Hop hop;
    // Same scheme, host and port: an empty Hop, with nothing dropped and no refusal.
    if (sameOrigin(from, to))
        return hop;
    // A Secret body that will not be re-sent (303, or 301/302 after a POST) does not block the
    // hop; its headers still pass through the loop below.
    if (body == Body::Secret && bodyGoesOn(status, verb)) {
        hop.refusal =
            QStringLiteral("The server sent the request on to another host (%1), which would have been "
                           "given the password or token it carries; it was not sent there")
                .arg(originOf(to));
        return hop;
    }
    // Example: with Authorization marked and User-Agent and X-Key unmarked, Authorization and
    // X-Key are dropped, and only User-Agent goes on.
    for (const QByteArray& name : headers) {
        if (listed(credentialHeaders, name) || !harmless(name))
            hop.dropped.append(name);
    }
    return hop;
}

std::optional<QString> CredentialRule::applyToRedirect(QNetworkRequest& next, const QUrl& to, int status,
                                                       const QByteArray& verb, bool hasBody)
{
    // The request's own URL is still the hop being left, so it serves as `from`.
    const Hop hop = forRedirect(next.url(), to, status, verb, next.rawHeaderList(), credentialHeadersOf(next),
                                bodyOf(next, hasBody));
    if (hop.refusal)
        return hop.refusal;
    // An empty value takes the header away: HttpTransfer::start() skips every header whose value
    // is empty.
    for (const QByteArray& name : hop.dropped)
        next.setRawHeader(name, QByteArray());
    return std::nullopt;
}

} // namespace platform
