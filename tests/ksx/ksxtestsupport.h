#pragma once

// Shared by the maker's library tests: a fresh home per test, the program's clock and
// scheduler, and the local stand-in server run as its own process.

#include "ksx/ksxappsgrid.h"
#include "ksx/ksxappsgridinstalls.h"
#include "ksx/ksxasynchttprequest.h"
#include "ksx/ksxhttpproxyhelper.h"
#include "ksx/ksxnews.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/notificationcenter.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/qtscheduler.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/foundation/userdefaults.h"
#include "platform/foundation/virtualscheduler.h"
#include "support/childprocess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace ksxtest {

// Runs the event loop until the condition holds or the (generous) time-out passes.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// A loopback port that nothing listens on.
inline int refusedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const int port = server.serverPort();
    server.close();
    return port;
}

// The maker-api program on two free loopback ports; `extra` arguments go to it (a --log file).
class MakerApi
{
  public:
    explicit MakerApi(const QStringList& extra = {})
    {
        m_process.setProgram(QStringLiteral(VELLUMCAST_BIN_DIR "/maker-api"));
        m_process.setArguments(QStringList{"--listen", "127.0.0.1:0", "--fallback-listen", "127.0.0.1:0"} +
                               extra);
        childprocess::endWithThisProcess(m_process);
        m_process.start();
        if (!m_process.waitForStarted(10000) || !m_process.waitForReadyRead(10000))
            return;
        const QStringList words = QString::fromUtf8(m_process.readLine()).trimmed().split(' ');
        if (words.size() >= 5) {
            primary = words[2];
            fallback = words[4];
        }
    }
    ~MakerApi() { stop(); }
    // Ends the program (its log is complete afterwards).
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    MakerApi(const MakerApi&) = delete;
    MakerApi& operator=(const MakerApi&) = delete;

    [[nodiscard]] bool isRunning() const { return !primary.isEmpty() && !fallback.isEmpty(); }
    [[nodiscard]] qint64 processId() const { return m_process.processId(); }

    // One control request, answered without the event loop so that nothing else runs meanwhile.
    QByteArray control(const QString& authority, const QString& pathAndQuery) const
    {
        QTcpSocket socket;
        const QStringList hostPort = authority.split(':');
        socket.connectToHost(hostPort.value(0), static_cast<quint16>(hostPort.value(1).toInt()));
        if (!socket.waitForConnected(5000))
            return {};
        socket.write("GET " + pathAndQuery.toUtf8() + " HTTP/1.0\r\nHost: " + authority.toUtf8() +
                     "\r\n\r\n");
        QByteArray answer;
        while (socket.waitForReadyRead(5000) || socket.bytesAvailable() > 0) {
            answer += socket.readAll();
            if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
                break;
        }
        answer += socket.readAll();
        const qsizetype split = answer.indexOf("\r\n\r\n");
        return split < 0 ? QByteArray() : answer.mid(split + 4);
    }

    void rule(const QString& authority, const QString& path,
              const QList<QPair<QString, QString>>& settings) const
    {
        QUrlQuery query;
        query.addQueryItem("path", path);
        for (const auto& [key, value] : settings)
            query.addQueryItem(key, value);
        control(authority, "/__ctl/rule?" + query.toString(QUrl::FullyEncoded));
    }
    int hits(const QString& authority, const QString& path = QString()) const
    {
        return control(authority, path.isEmpty() ? QStringLiteral("/__ctl/hits")
                                                 : QStringLiteral("/__ctl/hits?path=") + path)
            .toInt();
    }
    QJsonArray requests(const QString& authority) const
    {
        return QJsonDocument::fromJson(control(authority, "/__ctl/requests")).array();
    }
    // What arrived at `authority` for `path` (every path when empty): method, path, headers, body.
    QJsonArray arrived(const QString& authority, const QString& path = QString()) const
    {
        return QJsonDocument::fromJson(control(authority, "/__ctl/arrived?path=" + path)).array();
    }
    // The stage driver's and the program's options that point them at this stand-in.
    [[nodiscard]] QStringList hostOptions() const
    {
        return {"--api-host", primary, "--fallback-host", fallback};
    }
    [[nodiscard]] QString url(const QString& authority, const QString& path) const
    {
        return QStringLiteral("http://") + authority + path;
    }

    QString primary;
    QString fallback;

  private:
    QProcess m_process;
};

// A fresh home; the virtual clock or the wall clock with the event loop's scheduler; a fresh
// plain grid, installs record and news manager installed as the shared ones, each replaceable by
// the test; hosts reset.
class KsxEnvironment
{
  public:
    explicit KsxEnvironment(bool virtualTime)
        : m_schedulerScope(virtualTime ? static_cast<platform::Scheduler&>(virtualScheduler)
                                       : static_cast<platform::Scheduler&>(qtScheduler))
    {
        if (virtualTime)
            m_clockScope.emplace(clock);
        m_installs.emplace(std::make_unique<KsxAppsGridInstalls>());
        installNews();
        installGrid();
    }
    KsxEnvironment(const KsxEnvironment&) = delete;
    KsxEnvironment& operator=(const KsxEnvironment&) = delete;

    [[nodiscard]] QString home() const { return m_home.dir.path(); }

    // Installs `grid` as the shared grid in place of the one installed before.
    template <class Grid = KsxAppsGrid>
    Grid& installGrid(std::unique_ptr<Grid> grid = std::make_unique<Grid>())
    {
        Grid& installed = *grid;
        m_grid.emplace(std::move(grid));
        return installed;
    }
    // Installs `news` as the shared news manager in place of the one installed before.
    template <class News = KsxNews> News& installNews(std::unique_ptr<News> news = std::make_unique<News>())
    {
        News& installed = *news;
        m_news.emplace(std::move(news));
        return installed;
    }

    platform::VirtualClock clock;
    platform::VirtualScheduler virtualScheduler{clock};
    platform::QtScheduler qtScheduler;

  private:
    // The program's home for as long as it lives; the shared objects below end before it.
    struct Home
    {
        Home()
        {
            platform::Paths::setHome(dir.path());
            defaults.emplace();
        }
        ~Home()
        {
            platform::Paths::setHome(QString());
            defaults.reset();
        }
        QTemporaryDir dir;
        std::optional<platform::ScopedShared<platform::UserDefaults>> defaults;
    };

    Home m_home;
    std::optional<platform::ScopedShared<platform::Clock>> m_clockScope;
    platform::ScopedShared<platform::Scheduler> m_schedulerScope;
    // The host switch as a new launch has it: the default hosts, nothing read yet.
    platform::ScopedShared<KsxHttpProxyHelper> m_proxy;
    std::optional<platform::ScopedShared<KsxAppsGridInstalls>> m_installs;
    std::optional<platform::ScopedShared<KsxNews>> m_news;
    std::optional<platform::ScopedShared<KsxAppsGrid>> m_grid;
};

// Runs the program's clock `ratio` times as fast as the wall's, with the event loop turning, until
// the condition holds or `seconds` have passed on the program's clock; the seconds that passed. A
// server that sends N bytes a second on the wall's clock sends N / ratio on the program's, however
// busy the machine: the program's clock moves only here.
inline double runPaced(KsxEnvironment& env, double ratio, double seconds, const std::function<bool()>& done)
{
    const double start = env.clock.now();
    QElapsedTimer wall;
    wall.start();
    while (!done() && env.clock.now() - start < seconds) {
        env.virtualScheduler.advanceTo(std::max(env.clock.now(), start + ratio * wall.elapsed() / 1000.0));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return env.clock.now() - start;
}

// Counts the posts of one notification.
class NotificationCounter
{
  public:
    explicit NotificationCounter(const QString& name)
    {
        platform::NotificationCenter::defaultCenter().addObserver(
            this, name, [this](const platform::Notification&) { ++count; });
    }
    ~NotificationCounter() { platform::NotificationCenter::defaultCenter().removeObserver(this); }
    NotificationCounter(const NotificationCounter&) = delete;
    NotificationCounter& operator=(const NotificationCounter&) = delete;
    int count = 0;
};

} // namespace ksxtest
