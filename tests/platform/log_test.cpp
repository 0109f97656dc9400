// The log keeps routine lines (each file an archive unpacks) out unless asked for everything.

#include "platform/foundation/log.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/sharedinstance.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(Log, DebugLinesAreWrittenOnlyWhenVerbose)
{
    QTemporaryDir home;
    // The home is moved to a temporary folder, so the log file lands in that folder's caches and
    // starts empty.
    platform::Paths::setHome(home.path());
    {
        // Ending this block ends the shared log before its file is read below.
        platform::ScopedShared<platform::Log> log;
        platform::logDebug("creating file at path /a");
        platform::logInfo("mail written");
        platform::Log::setVerbose(true);
        platform::logDebug("creating file at path /b");
        // Verbose is turned back off so later tests do not inherit it.
        platform::Log::setVerbose(false);
    }

    QFile log(platform::Paths::cachesPath("log.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // The first debug line was logged while not verbose, so its path must be absent.
    EXPECT_FALSE(text.contains("/a"));
    EXPECT_TRUE(text.contains("info: mail written"));
    EXPECT_TRUE(text.contains("debug: creating file at path /b"));
    platform::Paths::setHome(QString());
}
