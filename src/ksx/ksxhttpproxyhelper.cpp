#include "ksx/ksxhttpproxyhelper.h"

namespace {
QString g_primary = QStringLiteral("api.example.invalid");
QString g_fallback = QStringLiteral("api2.example.invalid");
} // namespace

void KsxHttpProxyHelper::setHosts(const QString& primary, const QString& fallback)
{
    g_primary = primary;
    g_fallback = fallback;
}

QString KsxHttpProxyHelper::primaryHost()
{
    return g_primary;
}

QString KsxHttpProxyHelper::fallbackHost()
{
    return g_fallback;
}
