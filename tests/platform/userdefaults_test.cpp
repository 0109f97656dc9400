#include "platform/foundation/paths.h"
#include "platform/foundation/propertylist.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/foundation/userdefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

using platform::PropertyList;
using platform::UserDefaults;

class UserDefaultsFile : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        platform::Paths::setHome(m_dir.path());
        m_defaults.emplace();
    }
    void TearDown() override
    {
        platform::Paths::setHome({});
        m_defaults.reset();
    }
    // What the next launch reads: the defaults so far written out, a fresh one reading the file.
    void restart()
    {
        m_defaults.reset();
        m_defaults.emplace();
    }
    QTemporaryDir m_dir;
    std::optional<platform::ScopedShared<UserDefaults>> m_defaults;
};

// A burst of changes, as a launch makes them, is written by the writer thread; after flush the
// file holds the last value of every key, whichever writes the burst was folded into.
TEST_F(UserDefaultsFile, ABurstOfChangesEndsOnDiskAsItsLastValues)
{
    auto& d = UserDefaults::standard();
    for (int i = 0; i < 300; ++i) {
        d.setInteger(QStringLiteral("k%1").arg(i % 7), i);
        d.setString(QStringLiteral("s"), QString::number(i));
    }
    d.removeObject(QStringLiteral("k0"));
    ASSERT_TRUE(d.flush());
    const auto file = PropertyList::readFile(UserDefaults::filePath());
    ASSERT_TRUE(file.has_value());
    const QVariantMap values = file->toMap();
    EXPECT_FALSE(values.contains("k0"));
    for (int k = 1; k < 7; ++k) {
        EXPECT_EQ(values.value(QStringLiteral("k%1").arg(k)).toLongLong(), 299 - (299 - k) % 7) << k;
    }
    EXPECT_EQ(values.value("s").toString(), "299");
}

// What was pending when the folder changes (--home, a test's own home) is written where it was
// set, not into the next folder.
TEST_F(UserDefaultsFile, APendingChangeIsWrittenUnderTheFolderItWasMadeIn)
{
    const QString first = UserDefaults::filePath();
    UserDefaults::standard().setBool("first_home", true);
    QTemporaryDir other;
    platform::Paths::setHome(other.path());
    restart();
    EXPECT_FALSE(UserDefaults::standard().contains("first_home"));
    ASSERT_TRUE(UserDefaults::standard().flush());
    EXPECT_TRUE(PropertyList::readFile(first)->toMap().value("first_home").toBool());
    EXPECT_FALSE(QFile::exists(UserDefaults::filePath()));
}

// A folder that cannot be written: the values stay readable in memory, flush says the write
// failed, and the next write that can succeed does.
TEST_F(UserDefaultsFile, AFailedWriteIsReportedAndTheValuesStay)
{
    const QString folder = QFileInfo(UserDefaults::filePath()).absolutePath();
    QDir(folder).removeRecursively();
    QDir().mkpath(QFileInfo(folder).absolutePath());
    // A file where the Preferences folder should be: no write can succeed, even as root.
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto& d = UserDefaults::standard();
    d.setString("kept", "yes");
    EXPECT_FALSE(d.flush());
    EXPECT_EQ(d.stringForKey("kept"), "yes");
    ASSERT_TRUE(QFile::remove(folder));
    d.setString("kept", "again");
    EXPECT_TRUE(d.flush());
    EXPECT_EQ(PropertyList::readFile(UserDefaults::filePath())->toMap().value("kept").toString(), "again");
}

} // namespace
