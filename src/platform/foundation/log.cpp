/*
 * Every line goes through one shared Log: write() and Qt's handler forward to writeLine(). It
 * formats the line outside the lock, then under it opens the file when needed and appends the line
 * to the file and, when verbose, to the console. The mutex guards the verbose flag, the file and
 * the console together.
 */
#include "platform/foundation/log.h"

#include "platform/foundation/paths.h"
#include "platform/foundation/sharedinstance.h"

#include <QDateTime>
#include <QFile>

#include <cstdio>
#include <memory>
#include <mutex>

#include <unistd.h>

namespace platform {

namespace {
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
    // Reached only by a value outside the enum.
    return "info";
}

void qtHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Critical and fatal messages, and any other type, become errors.
    const Log::Level level = type == QtDebugMsg     ? Log::Level::Debug
                             : type == QtInfoMsg    ? Log::Level::Info
                             : type == QtWarningMsg ? Log::Level::Warning
                                                    : Log::Level::Error;
    Log::write(level, message);
}
} // namespace

Log::Log() = default;

Log::~Log()
{
    if (m_console) {
        std::fclose(m_console);
    }
}

Log& Log::shared()
{
    // Kept to the very end: Qt's warnings and other statics' destructors may still write a line.
    return SharedInstance<Log>::orKept();
}

void Log::setVerbose(bool verbose)
{
    Log& log = shared();
    std::scoped_lock lock(log.m_mutex);
    log.m_verbose = verbose;
    if (verbose && !log.m_console) {
        // The stream duplicates stderr as it is at this call, so a later redirection of stderr
        // does not reach it. It is opened once and kept when verbose is turned off.
        log.m_console = fdopen(dup(fileno(stderr)), "w");
    }
}

void Log::installQtHandler()
{
    qInstallMessageHandler(qtHandler);
}

void Log::write(Level level, const QString& message)
{
    shared().writeLine(level, message);
}

void Log::writeLine(Level level, const QString& message)
{
    if (level == Level::Debug) {
        std::scoped_lock lock(m_mutex);
        if (!m_verbose) {
            return;
        }
    }
    // Formatted before taking the lock, so threads do not wait on each other's formatting.
    const QByteArray line = QStringLiteral("%1 %2: %3\n")
                                .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs),
                                     QLatin1String(levelName(level)), message)
                                .toUtf8();
    std::scoped_lock lock(m_mutex);
    // The file follows the home: a line written after it changed (a test's own home) opens the
    // file under the new Caches folder.
    const unsigned homeChanges = Paths::homeChanges();
    if (m_file && m_fileHomeChanges != homeChanges) {
        m_file.reset();
    }
    if (!m_file) {
        m_fileHomeChanges = homeChanges;
        m_file = std::make_unique<QFile>(Paths::cachesPath("log.txt"));
        // On failure the file is dropped, so the next line tries to open it again.
        if (!m_file->open(QIODevice::Append | QIODevice::WriteOnly)) {
            m_file.reset();
        }
    }
    if (m_file) {
        m_file->write(line);
        // Flushed after each line, so a line is not left in the buffer if the process ends
        // abruptly.
        m_file->flush();
    }
    if (m_verbose && m_console) {
        std::fwrite(line.constData(), 1, size_t(line.size()), m_console);
        std::fflush(m_console);
    }
}

} // namespace platform
