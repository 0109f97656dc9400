#include "platform/foundation/keyedarchive.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/propertylist.h"
#include "platform/foundation/userdefaults.h"

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::KeyedArchive;
using platform::PropertyList;

TEST(PropertyList, RoundTripsEveryType)
{
    QTemporaryDir dir;
    const QVariantMap value{
        {"s", QStringLiteral("héllo <&>")},
        {"b", true},
        {"i", qint64(-42)},
        {"big", qint64(1) << 40},
        {"d", 2.5},
        {"data", QByteArray("\x00\x01\xff", 3)},
        {"date", QDateTime::fromSecsSinceEpoch(1300000000, Qt::UTC)},
        {"list", QVariantList{1, "two", QVariantMap{{"three", 3}}}},
    };
    const QString path = dir.filePath("a.plist");
    ASSERT_TRUE(PropertyList::writeFile(path, value));
    const auto back = PropertyList::readFile(path);
    ASSERT_TRUE(back.has_value());
    const QVariantMap m = back->toMap();
    EXPECT_EQ(m["s"].toString(), value["s"].toString());
    EXPECT_EQ(m["b"].toBool(), true);
    EXPECT_EQ(m["i"].toLongLong(), -42);
    EXPECT_EQ(m["big"].toLongLong(), qint64(1) << 40);
    EXPECT_EQ(m["d"].toDouble(), 2.5);
    EXPECT_EQ(m["data"].toByteArray(), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(m["date"].toDateTime().toSecsSinceEpoch(), 1300000000);
    EXPECT_EQ(m["list"].toList().value(2).toMap()["three"].toInt(), 3);
}

TEST(PropertyList, BadFilesReadAsNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.plist");
    ASSERT_TRUE(PropertyList::writeFile(path, QVariantMap{{"k", "v"}}));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();

    QByteArray random(4096, '\0');
    QRandomGenerator gen(7);
    for (auto& c : random) {
        c = char(gen.bounded(256));
    }
    const std::vector<QByteArray> bad = {QByteArray(), good.left(good.size() / 2), random,
                                         QByteArray("bplist00") + random, QByteArray("<?xml version")};
    for (const auto& bytes : bad) {
        QFile w(path);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
        w.write(bytes);
        w.close();
        const auto v = PropertyList::readFile(path);
        EXPECT_TRUE(!v.has_value() || v->typeId() == QMetaType::QVariantMap)
            << bytes.left(20).toHex().constData();
    }
    EXPECT_FALSE(PropertyList::readFile(dir.filePath("missing.plist")).has_value());
    EXPECT_FALSE(KeyedArchive::unarchive(dir.filePath("missing.plist")).has_value());
}

TEST(PropertyList, FailedWriteLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.plist");
    ASSERT_TRUE(PropertyList::writeFile(path, QVariantMap{{"k", "old"}}));
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool wrote = PropertyList::writeFile(path, QVariantMap{{"k", "new"}});
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!wrote) {
        EXPECT_EQ(PropertyList::readFile(path)->toMap()["k"].toString(), "old");
    } // as root the write may succeed; then there is nothing to check
}

TEST(UserDefaults, PersistsThroughTheFileAndReadsAbsentKeysAsFalse)
{
    QTemporaryDir dir;
    platform::Paths::setHome(dir.path());
    platform::UserDefaults::reset();
    auto& d = platform::UserDefaults::standard();
    EXPECT_FALSE(d.boolForKey("clear_login_data"));
    EXPECT_FALSE(d.contains("clear_login_data"));
    d.setBool("clear_login_data", true);
    d.setString("g_put", "abc");
    platform::UserDefaults::reset();
    EXPECT_TRUE(d.boolForKey("clear_login_data"));
    EXPECT_EQ(d.stringForKey("g_put"), "abc");
    d.removeObject("g_put");
    platform::UserDefaults::reset();
    EXPECT_FALSE(d.contains("g_put"));
    platform::Paths::setHome({});
    platform::UserDefaults::reset();
}
