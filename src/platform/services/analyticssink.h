#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <mutex>

namespace platform {

// Stands in for the phone's usage-analytics package: every event becomes one JSON line,
// {"t": seconds since the session's origin, "event": name, "args": {...}}, appended to
// "analytics.jsonl" under Caches (or the file the stage driver names).
class AnalyticsSink
{
  public:
    static AnalyticsSink& shared();

    void setLogPath(const QString& path);
    [[nodiscard]] QString logPath() const;
    // Times in the log count from this moment (seconds since the reference date).
    void setTimeOrigin(double origin);

    void startSession(const QString& apiKey);
    void setSessionReportsOnCloseEnabled(bool enabled);
    void setSessionReportsOnPauseEnabled(bool enabled);
    [[nodiscard]] QString sessionKey() const;

    void logEvent(const QString& name, const QVariantMap& args = {}, bool timed = false);
    void endTimedEvent(const QString& name, const QVariantMap& args = {});

    // How many events could not be written to the log (a full disk, a folder in its place).
    [[nodiscard]] int writeFailures() const;

    // Tests watch events as they are logged.
    using Listener = std::function<void(const QString& name, const QVariantMap& args)>;
    void setListener(Listener listener);

  private:
    void append(const QString& name, const QVariantMap& args, const QVariantMap& extra);

    mutable std::mutex m_mutex;
    QString m_path;
    int m_writeFailures = 0;
    double m_origin = 0;
    QString m_sessionKey;
    Listener m_listener;
};

} // namespace platform
