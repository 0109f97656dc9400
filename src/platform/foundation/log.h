#pragma once

#include <QString>

namespace platform {

// The program's own diagnostics: one file under Caches ("log.txt"), so that a user can see
// why something failed even though standard output goes to the null device. With `--verbose`
// every line is also printed to the console, and the routine lines of the debug level (each
// file an archive unpacks, Qt's own debug messages) are written too; without it they are not.
class Log
{
  public:
    enum class Level { Debug, Info, Warning, Error };

    static void setVerbose(bool verbose);
    // Routes Qt's own warnings into the same file.
    static void installQtHandler();
    static void write(Level level, const QString& message);
    // Closes the file, so that the next line opens the file under the current Caches folder.
    static void reset();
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
