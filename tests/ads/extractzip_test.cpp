/*
 * Drives the zip extractor that unpacks an ad archive into a destination folder asynchronously and
 * reports through zipArchiveNotification posts, which a Recorder collects as Start, a Progress per
 * entry, then Done or Failed. Each test writes an archive with ziptest::writeZip and runs one
 * extraction to its end. It then checks the destination, the files outside it, and whether the
 * archive was kept. A bad archive (hostile or too-long names, damage, too many or too large
 * entries) is deleted and its report carries no stopExtracting. Lack of room or a file-system
 * refusal keeps the archive and reports stopExtracting as true.
 */
#include "ads/freespacereserve.h"
#include "ads/extractzip.h"
#include "ksx/ksxtestsupport.h"
#include "support/filesizelimit.h"
#include "ziparchivetestsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using ziptest::Recorder;
using ziptest::transfersEnded;
using ziptest::ZipEntry;

namespace {

// Each test gets a fresh temporary folder holding ad.zip and the destination ksxvad/ad, seeded
// with the vad_d marker.
class ExtractZipTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A fatal assertion in SetUp stops the test here if the temporary folder could not be
        // made.
        ASSERT_TRUE(dir.isValid());
        archive = dir.filePath("ad.zip");
        dest = dir.filePath("ksxvad/ad");
        ASSERT_TRUE(QDir().mkpath(dest));
        // The folder's own marker, which no archive may replace.
        writeFile(dest + "/vad_d", "marker");
    }

    static void writeFile(const QString& path, const QByteArray& data)
    {
        QFile f(path);
        // ASSERT_TRUE needs a function returning void, which is why writeFile returns nothing.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    static QByteArray readFile(const QString& path)
    {
        QFile f(path);
        // A missing or unreadable file reads as empty, so content checks need no separate open
        // check.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Runs one extraction to its end (or, with no final notification, until the archive is gone).
    void run(Recorder& recorder, bool expectNotification = true)
    {
        (new ExtractZip(archive, dest, &item))->startExtracting();
        if (expectNotification) {
            ASSERT_TRUE(ksxtest::waitUntil([&] { return recorder.ended(); }));
        } else {
            ASSERT_TRUE(ksxtest::waitUntil([&] { return !QFile::exists(archive); }));
        }
        // Anything still queued for the main thread has arrived once the extraction is gone.
        ASSERT_TRUE(ksxtest::waitUntil(transfersEnded));
    }

    // Files below the temporary folder, outside the destination.
    [[nodiscard]] QStringList filesOutsideDest() const
    {
        QStringList out;
        // Hidden and system files are included, so a dot file written outside the destination is
        // still found.
        QDirIterator it(dir.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            // Matching dest plus a slash keeps a sibling such as ksxvad/ad2 from passing as
            // inside; the archive itself is allowed.
            if (!f.startsWith(dest + "/") && f != archive) {
                out << f;
            }
        }
        return out;
    }

    QTemporaryDir dir;
    QString archive;
    QString dest;
    // Only its address matters: the same pointer is given to the extractor, each Recorder and the
    // cancel post.
    int item = 0;
};

TEST_F(ExtractZipTest, FolderAndThreeFilesAreWrittenWithProgressBelowOne)
{
    // Four entries, counting the folder, give progress steps of 0.25; the fourth ends as Done
    // rather than a Progress, so reported progress stays below 1.
    const QByteArray big(40000, 'q'); // more than one buffer
    ASSERT_TRUE(ziptest::writeZip(
        archive,
        {{"clip/", {}}, {"clip/f_0001.jpg", "one"}, {"clip/f_0002.jpg", big}, {"clip/short.txt", "12"}}));
    Recorder rec("zipArchiveNotification", &item);
    run(rec);

    EXPECT_EQ(rec.names(), QStringList({"Start", "Progress", "Progress", "Progress", "Done"}));
    EXPECT_EQ(rec.progress(), (std::vector<float>{0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(readFile(dest + "/clip/f_0001.jpg"), "one");
    EXPECT_EQ(readFile(dest + "/clip/f_0002.jpg"), big);
    EXPECT_EQ(readFile(dest + "/clip/short.txt"), "12");
    EXPECT_FALSE(QFile::exists(archive));
}

TEST_F(ExtractZipTest, ExistingFileIsReplaced)
{
    writeFile(dest + "/f.jpg", "old old old");
    ASSERT_TRUE(ziptest::writeZip(archive, {{"f.jpg", "new"}}));
    Recorder rec("zipArchiveNotification", &item);
    run(rec);
    EXPECT_EQ(rec.names().last(), "Done");
    EXPECT_EQ(readFile(dest + "/f.jpg"), "new");
    // The marker is unchanged, so replacing f.jpg touched nothing else.
    EXPECT_EQ(readFile(dest + "/vad_d"), "marker");
}

TEST_F(ExtractZipTest, HostileEntryNamesRefuseTheWholeArchive)
{
    // The names cover parent steps, absolute and empty names, doubled or dot segments, a
    // backslash, vad_d and vad_e at the top, and a path that needs good.jpg as a folder; each is
    // paired after a good entry, so refusal must come before any write.
    const QStringList hostile = {"../evil.jpg", "a/../../evil.jpg", "/tmp/abs.jpg",  ".",     "",
                                 "./",          "a//b.jpg",         "..\\evil.jpg",  "vad_e", "vad_d",
                                 "a/./b.jpg",   "vad_d/x.jpg",      "good.jpg/x.jpg"};
    for (const QString& name : hostile) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(ziptest::writeZip(archive, {{"good.jpg", "fine"}, {name, "bad"}}));
        Recorder rec("zipArchiveNotification", &item);
        run(rec);

        EXPECT_EQ(rec.names().last(), "Failed");
        // last() is the final notification's info; being empty, it carries no stopExtracting.
        EXPECT_TRUE(rec.last().isEmpty()) << "a refused archive is not a full disk";
        EXPECT_FALSE(QFile::exists(archive));
        EXPECT_FALSE(QFile::exists(dest + "/good.jpg")) << "nothing is written before the check";
        EXPECT_EQ(readFile(dest + "/vad_d"), "marker");
        EXPECT_TRUE(filesOutsideDest().isEmpty()) << filesOutsideDest().join(' ').toStdString();
    }
    // An absolute entry must not reach /tmp; a file already there with other contents does not
    // fail the check.
    EXPECT_FALSE(QFile::exists("/tmp/abs.jpg") && readFile("/tmp/abs.jpg") == "bad");
}

TEST_F(ExtractZipTest, NameRuleAcceptsOrdinaryNames)
{
    // These pass: a folder with a trailing slash, a space, a dot prefix, vad_e below the top
    // level, and dots that are not a whole segment.
    for (const char* name : {"f.jpg", "clip/", "clip/f 1.jpg", "._f.jpg", "a/vad_e", "..f.jpg"}) {
        EXPECT_TRUE(ExtractZip::isSafeEntryName(QString::fromUtf8(name))) << name;
    }
}

TEST_F(ExtractZipTest, SymbolicLinkEntryIsSkipped)
{
    // Named as a link, with a target outside the destination; only the ordinary entry is written.
    ASSERT_TRUE(ziptest::writeZip(archive, {{"link.jpg", "../../outside.jpg", true}, {"f.jpg", "frame"}}));
    Recorder rec("zipArchiveNotification", &item);
    run(rec);
    EXPECT_EQ(rec.names().last(), "Done");
    EXPECT_FALSE(QFileInfo::exists(dest + "/link.jpg"));
    EXPECT_EQ(readFile(dest + "/f.jpg"), "frame");
}

// Damaged archives are reported as damaged (archive deleted, so the next attempt downloads it
// again), never as a full disk that keeps the archive and blocks every later attempt.
TEST_F(ExtractZipTest, DamagedArchivesFailAsCorruptNotAsFullDisk)
{
    const QByteArray payload = QByteArray("FRAMEDATA-").repeated(50);
    struct Case
    {
        const char* what;
        std::function<void(QByteArray&)> damage;
    };
    const std::vector<Case> cases = {
        {"flipped byte in stored data", [&](QByteArray& z) { z[z.indexOf(payload) + 100] = 'X'; }},
        {"truncated", [](QByteArray& z) { z.truncate(z.size() / 2); }},
        {"not a zip", [](QByteArray& z) { z = "just some text, no archive"; }},
        {"zero bytes", [](QByteArray& z) { z.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(ziptest::writeZip(archive, {{"a.jpg", payload, false, true}}));
        QByteArray bytes = readFile(archive);
        c.damage(bytes);
        writeFile(archive, bytes);

        Recorder rec("zipArchiveNotification", &item);
        run(rec);
        EXPECT_EQ(rec.names().last(), "Failed");
        // No stopExtracting key means the failure counts as a bad archive, not a disk failure.
        EXPECT_FALSE(rec.last().contains("stopExtracting"));
        EXPECT_FALSE(QFile::exists(archive));
    }
}

// A name the file system cannot take is the archive's fault: it is refused like any other bad
// archive, never reported as a full disk that would stop every other clip.
TEST_F(ExtractZipTest, NamesTooLongForTheFileSystemRefuseTheArchiveNotTheDisk)
{
    // 0xE9 takes two UTF-8 bytes, so 150 of them plus .jpg make 304 bytes, past the usual 255-byte
    // name limit, while 120 make 244 and fit.
    const QString e = QString(QChar(0xE9)); // two bytes on disk
    const struct
    {
        const char* what;
        QString name;
    } cases[] = {
        {"file name of 300 characters", QString(300, 'a') + ".jpg"},
        {"folder name of 300 characters", QString(300, 'd') + "/f.jpg"},
        {"150 two-byte characters", e.repeated(150) + ".jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(ziptest::writeZip(archive, {{"good.jpg", "fine"}, {c.name, "bad"}}));
        Recorder rec("zipArchiveNotification", &item);
        run(rec);
        EXPECT_EQ(rec.names().last(), "Failed");
        EXPECT_FALSE(rec.last().contains("stopExtracting"));
        EXPECT_FALSE(QFile::exists(archive));
        EXPECT_FALSE(QFile::exists(dest + "/good.jpg"));
    }
    // A long name that still fits is an ordinary frame.
    ASSERT_TRUE(ziptest::writeZip(archive, {{e.repeated(120) + ".jpg", "fits"}}));
    Recorder fits("zipArchiveNotification", &item);
    run(fits);
    EXPECT_EQ(fits.names().last(), "Done");
    EXPECT_EQ(readFile(dest + "/" + e.repeated(120) + ".jpg"), "fits");
}

// An archive the disk cannot take without going below the reserve is not begun, and one that
// runs out of room half way takes back what it wrote: either way the disk keeps its room for the
// program's own files, and the archive stays for a later attempt.
TEST_F(ExtractZipTest, NoRoomLeavesTheDiskAsItWasAndKeepsTheArchive)
{
    const QByteArray small(10000, 'a');
    const QByteArray large(200000, 'b');
    const struct
    {
        const char* what;
        qint64 diskRoom;  // bytes above the reserve, -1 for a roomy disk
        rlim_t fileLimit; // 0: none
    } cases[] = {
        {"declared sizes beyond the room", 100000, 0},
        {"a file the disk refuses half way", -1, 65536},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(ziptest::writeZip(archive, {{"a.jpg", small}, {"b.jpg", large}}));
        FreeSpaceReserve::setProbe(
            [&](const QString&) { return c.diskRoom < 0 ? -1 : FreeSpaceReserve::kReserve + c.diskRoom; });
        Recorder rec("zipArchiveNotification", &item);
        {
            // The limit lives only around this run. At 65536 bytes it is below b.jpg's 200000, so
            // that write is cut off part way.
            std::optional<FileSizeLimit> limit;
            if (c.fileLimit) {
                limit.emplace(c.fileLimit);
            }
            run(rec);
        }
        // Cleared after each case, so the next case and later tests start without it.
        FreeSpaceReserve::setProbe({});
        EXPECT_EQ(rec.names().last(), "Failed");
        EXPECT_EQ(rec.last().value("stopExtracting").toString(), "true");
        EXPECT_TRUE(QFile::exists(archive));
        // Only the marker remains, so a.jpg, written before b.jpg failed, was taken back.
        EXPECT_EQ(QDir(dest).entryList(QDir::Files), QStringList({"vad_d"}));
    }
}

TEST_F(ExtractZipTest, FolderInTheWayIsAFileSystemFailureAndKeepsTheArchive)
{
    // A non-empty folder with the entry's name blocks writing f.jpg.
    ASSERT_TRUE(QDir().mkpath(dest + "/f.jpg/inner"));
    writeFile(dest + "/f.jpg/inner/keep.txt", "kept");
    ASSERT_TRUE(ziptest::writeZip(archive, {{"f.jpg", "frame"}}));
    Recorder rec("zipArchiveNotification", &item);
    run(rec);

    EXPECT_EQ(rec.names().last(), "Failed");
    EXPECT_EQ(rec.last().value("stopExtracting").toString(), "true");
    EXPECT_EQ(rec.last().value("error").toString(), "No free space left on device.");
    EXPECT_TRUE(QFile::exists(archive));
    EXPECT_EQ(readFile(dest + "/f.jpg/inner/keep.txt"), "kept") << "a folder is never removed";
}

TEST_F(ExtractZipTest, CancelPostsNothingAndDeletesTheArchive)
{
    std::vector<ZipEntry> entries;
    // 300 entries of 20000 bytes leave time for the cancel, posted right after the start, to
    // arrive before the end.
    for (int i = 0; i < 300; ++i) {
        entries.push_back({QStringLiteral("f_%1.jpg").arg(i), QByteArray(20000, char('a' + i % 26))});
    }
    ASSERT_TRUE(ziptest::writeZip(archive, entries));
    Recorder rec("zipArchiveNotification", &item);
    (new ExtractZip(archive, dest, &item))->startExtracting();
    platform::NotificationCenter::defaultCenter().post("ksxcanceldownloadorextract", &item, &item);
    ASSERT_TRUE(ksxtest::waitUntil([&] { return !QFile::exists(archive); }));
    ASSERT_TRUE(ksxtest::waitUntil(transfersEnded));

    EXPECT_FALSE(rec.ended());
    // Fewer than 301 files (300 entries plus the marker) shows the extraction stopped early.
    EXPECT_LT(QDir(dest).entryList(QDir::Files).size(), 301);
}

TEST_F(ExtractZipTest, OversizedArchiveIsRefused)
{
    // Declared sizes are summed before anything is written; highly compressible data keeps the
    // fixture small on disk.
    const QByteArray chunk(64 * 1024 * 1024, '\0');
    ASSERT_TRUE(ziptest::writeZip(
        archive, {{"a.bin", chunk}, {"b.bin", chunk}, {"c.bin", chunk}, {"d.bin", chunk}, {"e.bin", "x"}}));
    Recorder rec("zipArchiveNotification", &item);
    run(rec);
    EXPECT_EQ(rec.names().last(), "Failed");
    EXPECT_FALSE(QFile::exists(dest + "/a.bin"));

    std::vector<ZipEntry> many;
    // i runs from 0 through kMaxEntries inclusive, so the archive holds one entry more than
    // kMaxEntries.
    for (std::uint64_t i = 0; i <= ExtractZip::kMaxEntries; ++i) {
        many.push_back({QStringLiteral("f_%1.jpg").arg(i), "x"});
    }
    ASSERT_TRUE(ziptest::writeZip(archive, many));
    Recorder tooMany("zipArchiveNotification", &item);
    run(tooMany);
    EXPECT_EQ(tooMany.names().last(), "Failed");
    EXPECT_TRUE(tooMany.last().isEmpty());
    EXPECT_FALSE(QFile::exists(dest + "/f_0.jpg"));
}

} // namespace
