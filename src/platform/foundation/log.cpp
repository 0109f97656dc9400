#include "platform/foundation/log.h"

#include "platform/foundation/paths.h"

#include <QDateTime>
#include <QFile>

#include <cstdio>
#include <memory>
#include <mutex>

#include <unistd.h>

namespace platform {

namespace {
std::mutex g_mutex;
bool g_verbose = false;
std::unique_ptr<QFile> g_file;
// The console as it was before the launch put standard output and error on the null device.
FILE* g_console = nullptr;

const char* levelName(Log::Level level)
{
    switch (level) {
    case Log::Level::Debug:
        return "debug";
    case Log::Level::Info:
        return "info";
    case Log::Level::Warning:
        return "warning";
    case Log::Level::Error:
        return "error";
    }
    return "info";
}

void qtHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    const Log::Level level = type == QtDebugMsg     ? Log::Level::Debug
                             : type == QtInfoMsg    ? Log::Level::Info
                             : type == QtWarningMsg ? Log::Level::Warning
                                                    : Log::Level::Error;
    Log::write(level, message);
}
} // namespace

void Log::setVerbose(bool verbose)
{
    std::scoped_lock lock(g_mutex);
    g_verbose = verbose;
    if (verbose && !g_console) {
        g_console = fdopen(dup(fileno(stderr)), "w");
    }
}

void Log::installQtHandler()
{
    qInstallMessageHandler(qtHandler);
}

void Log::reset()
{
    std::scoped_lock lock(g_mutex);
    g_file.reset();
}

void Log::write(Level level, const QString& message)
{
    if (level == Level::Debug) {
        std::scoped_lock lock(g_mutex);
        if (!g_verbose) {
            return;
        }
    }
    const QByteArray line = QStringLiteral("%1 %2: %3\n")
                                .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs),
                                     QLatin1String(levelName(level)), message)
                                .toUtf8();
    std::scoped_lock lock(g_mutex);
    if (!g_file) {
        g_file = std::make_unique<QFile>(Paths::cachesPath("log.txt"));
        if (!g_file->open(QIODevice::Append | QIODevice::WriteOnly)) {
            g_file.reset();
        }
    }
    if (g_file) {
        g_file->write(line);
        g_file->flush();
    }
    if (g_verbose && g_console) {
        std::fwrite(line.constData(), 1, size_t(line.size()), g_console);
        std::fflush(g_console);
    }
}

} // namespace platform
