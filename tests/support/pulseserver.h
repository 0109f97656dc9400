#pragma once

// A private PulseAudio server for tests that need real sound devices: started with the modules
// a test asks for and a socket of its own, stopped when the object goes.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

class PulseServer
{
  public:
    // Each module line as `pactl load-module` takes it, e.g. "module-null-sink sink_name=out".
    // Empty when it runs, else why it could not.
    QString start(const QStringList& modules)
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (program.isEmpty()) {
            return QStringLiteral("pulseaudio is not installed (scripts/setup installs it)");
        }
        if (!m_dir.isValid()) {
            return QStringLiteral("no temporary folder");
        }
        const QString socket = m_dir.filePath(QStringLiteral("native"));
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_dir.path());
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QStringList args{QStringLiteral("-n"),
                         QStringLiteral("--daemonize=no"),
                         QStringLiteral("--exit-idle-time=-1"),
                         QStringLiteral("--system=no"),
                         QStringLiteral("--use-pid-file=no"),
                         QStringLiteral("--disallow-exit")};
        for (const QString& module : modules) {
            args << QStringLiteral("-L") << module;
        }
        args << QStringLiteral("-L")
             << QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket);
        m_process.start(program, args);
        if (!m_process.waitForStarted(3000)) {
            return QStringLiteral("pulseaudio did not start: %1").arg(m_process.errorString());
        }
        const QDeadlineTimer deadline(5000);
        while (!QFile::exists(socket) && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(50);
        }
        if (!QFile::exists(socket)) {
            return QStringLiteral("pulseaudio gave no socket: %1")
                .arg(QString::fromLocal8Bit(m_process.readAll()));
        }
        qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
        startedFlag() = true;
        return {};
    }
    // Qt's media back end connects to a sound server once per process and stays with it, so a
    // private server started after another in the same process is never seen.
    [[nodiscard]] static bool startedInThisProcess() { return startedFlag(); }
    [[nodiscard]] QString folder() const { return m_dir.path(); }
    ~PulseServer()
    {
        qunsetenv("PULSE_SERVER");
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(1000);
        }
    }

  private:
    static bool& startedFlag()
    {
        static bool started = false;
        return started;
    }

    QTemporaryDir m_dir;
    QProcess m_process;
};

// Real devices run on real time: the event loop turns until `done` or the deadline.
inline bool waitForRealDevices(const std::function<bool()>& done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}
