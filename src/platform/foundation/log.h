#pragma once

#include <QString>

#include <cstdio>
#include <memory>
#include <mutex>

class QFile;

namespace platform {

// The program's own diagnostics: one file under Caches ("log.txt"), so that a user can see
// why something failed even though standard output goes to the null device. With `--verbose`
// every line is also printed to the console, and the routine lines of the debug level (each
// file an archive unpacks, Qt's own debug messages) are written too; without it they are not.
// Lines come from every thread, so the program's log lives to the very end; its file follows the
// Caches folder (--home, a test's own home).
class Log
{
  public:
    enum class Level { Debug, Info, Warning, Error };

    Log();
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    static void setVerbose(bool verbose);
    // Routes Qt's own warnings into the same file.
    static void installQtHandler();
    static void write(Level level, const QString& message);

  private:
    static Log& shared();
    void writeLine(Level level, const QString& message);

    std::mutex m_mutex;
    bool m_verbose = false;
    std::unique_ptr<QFile> m_file;
    unsigned m_fileHomeChanges = 0;
    // The console as it was before the launch put standard output and error on the null device.
    FILE* m_console = nullptr;
};

inline void logDebug(const QString& message)
{
    Log::write(Log::Level::Debug, message);
}
inline void logInfo(const QString& message)
{
    Log::write(Log::Level::Info, message);
}
inline void logWarning(const QString& message)
{
    Log::write(Log::Level::Warning, message);
}
inline void logError(const QString& message)
{
    Log::write(Log::Level::Error, message);
}

} // namespace platform
