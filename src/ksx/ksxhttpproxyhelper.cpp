/*
 * Keeps one process-wide switch between a primary and a fallback API host in a shared instance's
 * state, loaded from a property-list file on first use and saved when it changes. getUrl rewrites
 * addresses to the fallback while it is active; a failed grid request flips the switch, and
 * checkIfPrimaryAddressReachable pings the primary now and then so that a success turns the
 * fallback off again.
 */
#include "ksx/ksxhttpproxyhelper.h"

#include "ksx/ksxappsgrid.h"
#include "ksx/ksxappsgriditem.h"
#include "ksx/ksxasynchttprequest.h"
#include "ksx/ksxnews.h"
#include "ksx/ksxuidevicehardware.h"
#include "ksx/ksxurlutils.h"
#include "ksx/ksxutils.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/log.h"
#include "platform/foundation/propertylist.h"
#include "platform/foundation/sharedinstance.h"

#include <QUrl>
#include <QWidget>

#include "platform/ui/application.h"

#include <cmath>

KsxHttpProxyHelper::ProxyState& KsxHttpProxyHelper::proxy()
{
    return platform::SharedInstance<KsxHttpProxyHelper>::orDefault().m_state;
}

void KsxHttpProxyHelper::ensureLoaded()
{
    if (!proxy().loaded)
        loadProxyState();
}

void KsxHttpProxyHelper::setHosts(const QString& primary, const QString& fallback)
{
    proxy().primary = primary;
    proxy().fallback = fallback;
}

QString KsxHttpProxyHelper::primaryHost()
{
    return proxy().primary;
}

QString KsxHttpProxyHelper::fallbackHost()
{
    return proxy().fallback;
}

QString KsxHttpProxyHelper::dataFilePath()
{
    return KsxUtils::documentsPath(QStringLiteral("hphs.txt"));
}

QString KsxHttpProxyHelper::getUrl(const QString& url)
{
    ensureLoaded();
    return proxy().active ? getFallbackUrl(url) : url;
}

QString KsxHttpProxyHelper::getFallbackUrl(const QString& url)
{
    QString rewritten = url;
    // Only "://" plus the primary host plus "/" is replaced, so a primary address with a port, or
    // with nothing after the host, is left as it is.
    return rewritten.replace(QStringLiteral("://") + proxy().primary + QLatin1Char('/'),
                             QStringLiteral("://") + proxy().fallback + QLatin1Char('/'));
}

bool KsxHttpProxyHelper::openUrl(const QString& url)
{
    const QUrl target(getUrl(url), QUrl::StrictMode);
    // The emptiness test is on the address given and the validity and scheme tests on the
    // rewritten one; strict parsing refuses malformed addresses instead of repairing them.
    if (url.isEmpty() || !target.isValid() || target.scheme().isEmpty())
        return false;
    return platform::Application::shared().openURL(target);
}

bool KsxHttpProxyHelper::areUrlsEqual(const QString& first, const QString& second)
{
    // Both sides are brought to their fallback spelling whether or not the fallback is active, so
    // the primary and fallback forms of one address count as equal.
    return getFallbackUrl(first) == getFallbackUrl(second);
}

bool KsxHttpProxyHelper::isProxyFallbackActive()
{
    ensureLoaded();
    return proxy().active;
}

void KsxHttpProxyHelper::setProxyFallbackActive(bool active)
{
    ensureLoaded();
    proxy().active = active;
    saveProxyState();
}

void KsxHttpProxyHelper::setLastPrimaryPingCheckToNow()
{
    ensureLoaded();
    proxy().lastCheck = platform::Clock::shared().now();
}

double KsxHttpProxyHelper::lastPrimaryCheck()
{
    ensureLoaded();
    return proxy().lastCheck;
}

void KsxHttpProxyHelper::switchAfterFailedGridRequest()
{
    if (isProxyFallbackActive()) {
        setProxyFallbackActive(false);
    } else {
        // Turning the fallback on starts the wait before the primary is pinged again; the setter's
        // save that follows writes this time to the file.
        setLastPrimaryPingCheckToNow();
        setProxyFallbackActive(true);
    }
}

void KsxHttpProxyHelper::checkIfPrimaryAddressReachable()
{
    ensureLoaded();
    if (!proxy().active)
        return;
    const double now = platform::Clock::shared().now();
    // By distance, so that a check time in the future (the clock was set back) cannot hold the
    // fallback on until the clock catches up.
    if (std::fabs(now - proxy().lastCheck) <= KsxAppsGrid::sharedAppsGrid()->appsGridRefreshInterval())
        return;
    const QString path = KsxNews::sharedDebugMode() ? QStringLiteral("/rest/Chumline/v1/testPing")
                                                    : QStringLiteral("/rest/Chumline/v1/ping");
    const QString address = KsxURLUtils::urlStringWithParameters(
        QStringLiteral("http://") + proxy().primary + path, KsxAppsGrid::genericProxyPingParams());
    // useProxy is false so the ping goes to the primary host itself rather than being rewritten to
    // the fallback, which is active here.
    auto request = KsxAsyncHttpRequest::create(address, QStringLiteral("GET"), false);
    request->setIsContentTypeJSON(false);
    request->setTimeoutInterval(60);
    request->setCallback(&KsxHttpProxyHelper::gotPrimaryAddressReachable);
    (void)request->sendRequest();
    // Recorded whatever the answer, so another ping waits a full refresh interval; it reaches the
    // file only when the answer's callback saves.
    proxy().lastCheck = now;
}

void KsxHttpProxyHelper::gotPrimaryAddressReachable(KsxAsyncHttpRequest& request)
{
    // Either way the state is saved, which keeps the check time recorded when the ping was sent.
    if (request.isHTTPSuccess())
        setProxyFallbackActive(false);
    else
        saveProxyState();
}

void KsxHttpProxyHelper::loadProxyState()
{
    ProxyState& s = proxy();
    // Marked loaded before reading, so a missing or unreadable file leaves the defaults and is not
    // read again on every call.
    s.loaded = true;
    const auto value = platform::PropertyList::readFile(dataFilePath());
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap dict = value->toMap();
    s.lastCheck = dict.value(QStringLiteral("lastCheck")).toDouble();
    s.active = dict.value(QStringLiteral("isActive")).toBool();
}

void KsxHttpProxyHelper::saveProxyState()
{
    const QVariantMap dict{{QStringLiteral("lastCheck"), proxy().lastCheck},
                           {QStringLiteral("isActive"), proxy().active}};
    if (const auto written = platform::PropertyList::writeFile(dataFilePath(), dict); !written)
        platform::logWarning(
            QStringLiteral("Could not save the API host switch: %1").arg(written.errorMessage()));
}
