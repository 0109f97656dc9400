/*
 * Writes each analytics event as one compact JSON line appended to a log file: its time since an
 * origin, its name, its arguments, and flags such as timed or end. A listener, when one is set,
 * hears each event after it is written. One mutex guards the path, origin, session key, listener
 * and failure count, and the write happens under it so that lines from threads of this process do
 * not interleave. The two session-report switches do nothing.
 */
#include "platform/services/analyticssink.h"

#include "platform/foundation/clock.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/sharedinstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace platform {

AnalyticsSink& AnalyticsSink::shared()
{
    return SharedInstance<AnalyticsSink>::orDefault();
}

void AnalyticsSink::setLogPath(const QString& path)
{
    std::scoped_lock lock(m_mutex);
    m_path = path;
}

QString AnalyticsSink::logPath() const
{
    std::scoped_lock lock(m_mutex);
    // An empty path falls back to analytics.jsonl under Caches, so that default holds until
    // setLogPath names another file.
    return m_path.isEmpty() ? Paths::cachesPath("analytics.jsonl") : m_path;
}

void AnalyticsSink::setTimeOrigin(double origin)
{
    std::scoped_lock lock(m_mutex);
    m_origin = origin;
}

void AnalyticsSink::startSession(const QString& apiKey)
{
    {
        std::scoped_lock lock(m_mutex);
        m_sessionKey = apiKey;
    }
    append(QStringLiteral("session-start"), {}, {{"key", apiKey}});
}

void AnalyticsSink::setSessionReportsOnCloseEnabled(bool) {}
void AnalyticsSink::setSessionReportsOnPauseEnabled(bool) {}

QString AnalyticsSink::sessionKey() const
{
    std::scoped_lock lock(m_mutex);
    return m_sessionKey;
}

void AnalyticsSink::logEvent(const QString& name, const QVariantMap& args, bool timed)
{
    append(name, args, timed ? QVariantMap{{"timed", true}} : QVariantMap{});
}

void AnalyticsSink::endTimedEvent(const QString& name, const QVariantMap& args)
{
    append(name, args, {{"end", true}});
}

void AnalyticsSink::setListener(Listener listener)
{
    std::scoped_lock lock(m_mutex);
    m_listener = std::move(listener);
}

void AnalyticsSink::append(const QString& name, const QVariantMap& args, const QVariantMap& extra)
{
    const QString path = logPath();
    Listener listener;
    QJsonObject line;
    {
        std::scoped_lock lock(m_mutex);
        // With no origin set (0 or less) the raw clock time is logged. Times are rounded to
        // microseconds, so 12.3456789 becomes 12.345679.
        const double t = m_origin > 0 ? Clock::shared().now() - m_origin : Clock::shared().now();
        line.insert("t", std::round(t * 1e6) / 1e6);
        // The listener is copied out so that it is called after the lock is let go; calling it
        // under the non-recursive mutex would deadlock if it logged again.
        listener = m_listener;
    }
    line.insert("event", name);
    line.insert("args", QJsonObject::fromVariantMap(args));
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        line.insert(it.key(), QJsonValue::fromVariant(it.value()));
    }
    {
        std::scoped_lock lock(m_mutex);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        const QByteArray bytes = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
        if (!file.open(QIODevice::Append | QIODevice::WriteOnly | QIODevice::Unbuffered) ||
            file.write(bytes) != bytes.size()) {
            ++m_writeFailures;
        }
    }
    if (listener) {
        listener(name, args);
    }
}

int AnalyticsSink::writeFailures() const
{
    std::scoped_lock lock(m_mutex);
    return m_writeFailures;
}

} // namespace platform
