/*
 * Runs the asset generator as a child process and checks the bundle it writes: frame folder counts
 * and sizes, which frames must match or differ, the sound files' format, length and loop seams,
 * button image sizes, byte-for-byte repeatability, and how a rerun treats up-to-date, altered and
 * stray files. The suite fixture fills in three bundle folders once, either from a shared folder
 * generated beforehand or by running the generator three times into a temporary directory, and
 * records each run's result. Tests read the first bundle, compare it with the second, and change
 * only the scratch one. The usage tests run the generator on their own temporary folders and check
 * only exit codes and output.
 */
#include "support/wavsamples.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

// The generator executable, located through the build-time binary directory macro; every run below
// starts this file.
const QString kAssetgen = QStringLiteral(VELLUMCAST_BIN_DIR "/assetgen");
// The frame root folder written for the phone device; every frame lookup in the fixture goes under
// it.
const QString kPhoneFrames = QStringLiteral("AnimationsVellumcastLow");

// Result of one run. If the process timed out, failed to start or crashed, exitCode stays at -1
// and output stays empty, so any check for 0 fails.
struct GeneratorRun
{
    int exitCode = -1;
    QString output;
};

// Waits up to two minutes. The output joins standard output and then standard error, so a failure
// message shows both.
GeneratorRun runAssetgen(const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the tool draw images with no display attached.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // In a sanitizer build, the leak checker's tracer itself can crash at the exit of this
    // many-threaded tool (a fault of the checker, seen on loaded machines) and turn a good run into
    // exit status 1; the drawing is still checked for memory errors.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    process.setProcessEnvironment(env);
    process.start(kAssetgen, arguments);
    // A timeout or an abnormal exit returns the default result, whose exitCode is -1.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        return {};
    }
    return {process.exitCode(),
            QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError())};
}

// A file that cannot be opened reads as empty bytes, so a missing file compares unequal to any
// real content.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below root, by relative path, with its bytes.
std::map<QString, QByteArray> snapshot(const QString& root)
{
    std::map<QString, QByteArray> files;
    // Hidden files are included, so the stamp file is part of the snapshot.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys are relative paths, so two bundles under different roots line up entry for entry.
        files[QDir(root).relativeFilePath(path)] = readAll(path);
    }
    return files;
}

// A bundle sound as the generator must write it: the plain 44-byte header and a data chunk that
// is exactly the rest of the file.
WavSamples parseWav(const QByteArray& bytes)
{
    WavSamples wav = WavSamples::parse(bytes);
    // Rejects data that starts anywhere but byte 44, a declared size that is not exactly the rest
    // of the file, or an odd size. For example, a file of 44 + 4410 bytes must declare 4410, which
    // is 2205 16-bit samples.
    if (wav.dataOffset != 44 || qsizetype(wav.declaredBytes) != bytes.size() - 44 ||
        wav.declaredBytes % 2 != 0) {
        // Clearing ok makes every caller's ASSERT_TRUE(wav.ok) fail on such a file.
        wav.ok = false;
    }
    return wav;
}

// Generates a full phone bundle into dir; the rerun tests repeat these same arguments.
GeneratorRun phoneBundle(const QString& dir)
{
    return runAssetgen({QStringLiteral("--out"), dir, QStringLiteral("--device"), QStringLiteral("phone")});
}

// A bundle the test run generated before this process started.
GeneratorRun generatedBefore(const QString& dir)
{
    // The stamp file marks a finished generation, so its presence counts as a run that exited 0
    // with no output.
    if (QFile::exists(dir + QStringLiteral("/.assetgen-stamp"))) {
        return {0, QString()};
    }
    // Any other result makes RunsSucceed fail and name the folder.
    return {-1, QStringLiteral("no bundle in %1").arg(dir)};
}

// Generating the phone bundle takes about a second. Under CTest the three bundles the suite reads
// are generated once for the whole run (the fixture "assetgen_bundles", which names their folder
// in VELLUMCAST_TEST_BUNDLES); a process started by hand makes its own. "scratch" is the one a
// test may change.
class AssetgenTest : public ::testing::Test
{
  protected:
    // Runs once before any test in the suite and fills in the three folder paths and run results
    // that every test reads.
    static void SetUpTestSuite()
    {
        const QString shared = qEnvironmentVariable("VELLUMCAST_TEST_BUNDLES");
        // With the shared folder set, nothing is generated here; the existing bundles are only
        // checked for their stamp.
        if (!shared.isEmpty()) {
            first = shared + QStringLiteral("/first");
            second = shared + QStringLiteral("/second");
            scratch = shared + QStringLiteral("/scratch");
            firstRun = generatedBefore(first);
            secondRun = generatedBefore(second);
            scratchRun = generatedBefore(scratch);
            return;
        }
        // The temporary directory lives until TearDownTestSuite deletes it, and that removes all
        // three bundles.
        own = new QTemporaryDir;
        first = own->filePath(QStringLiteral("first"));
        second = own->filePath(QStringLiteral("second"));
        scratch = own->filePath(QStringLiteral("scratch"));
        // Three separate runs, so the byte comparison of first and second covers two independent
        // generations.
        firstRun = phoneBundle(first);
        secondRun = phoneBundle(second);
        scratchRun = phoneBundle(scratch);
    }
    static void TearDownTestSuite()
    {
        // own is null in shared mode, where deleting it does nothing.
        delete own;
        own = nullptr;
    }

    // Every bundle path resolves inside the first bundle.
    static QString bundle(const QString& relative) { return first + QLatin1Char('/') + relative; }
    // Lists the JPEG names sorted by name, so zero-padded indices come out in numeric order.
    static QStringList frames(const QString& folder)
    {
        return QDir(bundle(kPhoneFrames + QLatin1Char('/') + folder))
            .entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    }
    static QByteArray frameBytes(const QString& folder, int index)
    {
        // Builds folder/folder_NNNN.jpg with four zero-padded digits. For example, quib_talk with
        // index 3 gives quib_talk/quib_talk_0003.jpg. A missing frame reads as empty bytes.
        return readAll(bundle(
            QStringLiteral("%1/%2/%2_%3.jpg").arg(kPhoneFrames, folder).arg(index, 4, 10, QLatin1Char('0'))));
    }
    static WavSamples sound(const QString& name)
    {
        // Reads from the sound folder through the strict parser above.
        return parseWav(readAll(bundle(QStringLiteral("SoundsVellumcast/%1.wav").arg(name))));
    }

    // Static, so the bundles prepared in SetUpTestSuite are shared by every test instance.
    static inline QTemporaryDir* own = nullptr;
    static inline QString first;
    static inline QString second;
    static inline QString scratch;
    static inline GeneratorRun firstRun;
    static inline GeneratorRun secondRun;
    static inline GeneratorRun scratchRun;
};

struct FolderCase
{
    const char* folder;
    int frames;
};

// The stage's frame folders and the counts the stage relies on.
const FolderCase kFolders[] = {
    {"quib_blink", 6},        {"dorv_blink", 6},
    {"dorv_shooes", 80},      {"quib_impatient", 30},
    {"quib_listen", 10},      {"quib_talk", 16},
    {"dorv_listen", 10},      {"dorv_talk", 16},
    {"quib_rolleyes", 21},    {"dorv_nodes", 21},
    {"quib_yawn", 26},        {"dorv_scorn", 21},
    {"quib_poke", 12},        {"dorv_poke", 12},
    {"quib_rotate_left", 16}, {"quib_rotate_right", 16},
    {"dorv_rotate_left", 16}, {"dorv_rotate_right", 16},
    {"quib_dorv_fight", 40},  {"technical_difficulties", 20},
    {"snow_noise", 10},       {"dorv_box", 25},
    {"dorv_gun_hit", 25},     {"dorv_gun_miss", 25},
    {"quib_airhorn", 20},     {"quib_straw", 20},
    {"quib_squirt", 30},      {"app_intro", 50},
};

// Prints each run's output on failure; the other tests do not check the runs themselves.
TEST_F(AssetgenTest, RunsSucceed)
{
    EXPECT_EQ(firstRun.exitCode, 0) << firstRun.output.toStdString();
    EXPECT_EQ(secondRun.exitCode, 0) << secondRun.output.toStdString();
    EXPECT_EQ(scratchRun.exitCode, 0) << scratchRun.output.toStdString();
}

TEST_F(AssetgenTest, StageFoldersHoldNumberedFramesOfTheStageSize)
{
    for (const FolderCase& c : kFolders) {
        const QString folder = QString::fromLatin1(c.folder);
        const QStringList names = frames(folder);
        // ASSERT stops at the first folder with a wrong count, so the checks below never index
        // past the list.
        ASSERT_EQ(names.size(), c.frames) << c.folder;
        for (int i = 0; i < names.size(); ++i) {
            // Names must run contiguously from 0000, so a gap or an extra frame shows up as a name
            // mismatch.
            EXPECT_EQ(names[i], QStringLiteral("%1_%2.jpg").arg(folder).arg(i, 4, 10, QLatin1Char('0')));
        }
        // Decodes only the first and last frames; for a 6-frame folder those are indices 0 and 5.
        for (int i : {0, c.frames - 1}) {
            const QImage image = QImage::fromData(frameBytes(folder, i), "JPG");
            EXPECT_EQ(image.size(), QSize(480, 320)) << c.folder << " frame " << i;
        }
    }
    // Nothing but the stage folders and the TV clips.
    const QStringList all = QDir(bundle(kPhoneFrames)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Three folders beyond the table, which are the TV clips checked in the next test.
    EXPECT_EQ(all.size(), int(std::size(kFolders)) + 3);
}

TEST_F(AssetgenTest, TvClipsAreTvSized)
{
    for (const QString& folder : {QStringLiteral("newsIntro"), QStringLiteral("promo_puzzle_167"),
                                  QStringLiteral("promo_garden_167")}) {
        const QStringList names = frames(folder);
        // Each TV clip has exactly 30 frames; only the first is decoded to check its size.
        ASSERT_EQ(names.size(), 30) << folder.toStdString();
        const QImage image(
            bundle(kPhoneFrames + QLatin1Char('/') + folder + QLatin1Char('/') + names.first()));
        EXPECT_EQ(image.size(), QSize(167, 94)) << folder.toStdString();
    }
}

TEST_F(AssetgenTest, RestPictureOpensEveryReactionAndBlink)
{
    // Frame 0 of quib_talk serves as the resting picture.
    const QByteArray rest = frameBytes(QStringLiteral("quib_talk"), 0);
    ASSERT_FALSE(rest.isEmpty());
    for (const char* folder :
         {"quib_rolleyes", "dorv_nodes", "quib_yawn", "dorv_scorn", "quib_blink", "dorv_blink"}) {
        // Frame 0 must equal the rest picture byte for byte and frame 2 must already differ, so
        // each animation starts at rest and then moves.
        EXPECT_EQ(frameBytes(QString::fromLatin1(folder), 0), rest) << folder;
        EXPECT_NE(frameBytes(QString::fromLatin1(folder), 2), rest) << folder;
    }
}

TEST_F(AssetgenTest, TalkFramesAreSixteenDifferentMouths)
{
    for (const QString& folder : {QStringLiteral("quib_talk"), QStringLiteral("dorv_talk")}) {
        // A set keeps only distinct byte arrays, so 16 entries mean no two talk frames are
        // identical.
        QSet<QByteArray> distinct;
        for (int i = 0; i < 16; ++i) {
            distinct.insert(frameBytes(folder, i));
        }
        EXPECT_EQ(distinct.size(), 16) << folder.toStdString();
    }
}

TEST_F(AssetgenTest, GunFoldersShareTheDrawAndDifferAfterIt)
{
    // Frames 0 to 9 must be identical in both gun folders.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(frameBytes(QStringLiteral("dorv_gun_hit"), i),
                  frameBytes(QStringLiteral("dorv_gun_miss"), i))
            << i;
    }
    // Frames 10 to 24 must differ at every index.
    for (int i = 10; i < 25; ++i) {
        EXPECT_NE(frameBytes(QStringLiteral("dorv_gun_hit"), i),
                  frameBytes(QStringLiteral("dorv_gun_miss"), i))
            << i;
    }
}

struct SoundCase
{
    const char* name;
    double maxSeconds; // what the animation that plays it leaves for it
};

// (frames the animation plays - the frame the sound starts at) x 0.1 s
const SoundCase kSounds[] = {
    {"dorv_shooes_short", 1.4},
    {"quib_rolleyes", 2.0},
    {"dorv_nodes", 2.0},
    {"quib_yawn", 2.4},
    {"dorv_scorn", 1.5},
    {"quib_poke", 1.2},
    {"dorv_poke", 1.2},
    {"quib_rotate_left", 0.7},
    {"quib_rotate_right", 0.6},
    {"dorv_rotate_left", 0.9},
    {"dorv_rotate_right", 0.8},
    {"quib_dorv_fight", 4.0},
    {"technical_difficulties", 4.0},
    {"quib_box_hit", 1.6},
    {"dorv_gun_hit", 1.5},
    {"dorv_gun_miss", 1.5},
    {"quib_straw", 1.7},
    {"newsIntro", 5.0},
    {"word_sponsor", 15.0},
    {"horn", 60.0},
    {"quib_squirt_loop", 60.0},
};

// Besides the format, every sound must be longer than 0.1 s and no longer than its table limit.
TEST_F(AssetgenTest, SoundsArePlainMonoPcmThatFitTheirAnimations)
{
    const QStringList files = QDir(bundle(QStringLiteral("SoundsVellumcast"))).entryList(QDir::Files);
    // The sound folder must hold exactly as many files as the table lists.
    EXPECT_EQ(files.size(), int(std::size(kSounds)));
    for (const SoundCase& c : kSounds) {
        const WavSamples wav = sound(QString::fromLatin1(c.name));
        ASSERT_TRUE(wav.ok) << c.name;
        EXPECT_EQ(wav.format, 1) << c.name;
        EXPECT_EQ(wav.channels, 1) << c.name;
        EXPECT_EQ(wav.rate, 22050) << c.name;
        EXPECT_EQ(wav.bits, 16) << c.name;
        // At 22050 Hz, more than 2205 samples means longer than 0.1 s.
        EXPECT_GT(wav.samples.size(), 2205u) << c.name;
        // Converts the allowed seconds to samples; for example, 1.4 s allows 30870.
        EXPECT_LE(wav.samples.size(), std::size_t(c.maxSeconds * 22050)) << c.name;
    }
    const WavSamples sponsor = sound(QStringLiteral("word_sponsor"));
    // Three seconds within half a second means between 55125 and 77175 samples.
    EXPECT_NEAR(double(sponsor.samples.size()) / 22050.0, 3.0, 0.5);
}

// The player jumps from the loop's end back to its start while the button is held: what it
// plays after the jump must be what the file itself would have played next.
TEST_F(AssetgenTest, LoopRegionsRepeatSeamlessly)
{
    // start and end are sample indices of the loop points.
    struct LoopCase
    {
        const char* name;
        int start;
        int end;
    };
    for (const LoopCase& c : {LoopCase{"horn", 38906, 64193}, LoopCase{"quib_squirt_loop", 28665, 42895}}) {
        const WavSamples wav = sound(QString::fromLatin1(c.name));
        ASSERT_TRUE(wav.ok) << c.name;
        // Needs 100 samples past the end, so the 50-sample comparison stays in range.
        ASSERT_GT(wav.samples.size(), std::size_t(c.end + 100)) << c.name;
        for (int k = 0; k < 50; ++k) {
            // The 50 samples after the end must match the 50 after the start within 650, so a jump
            // back to start continues the waveform.
            EXPECT_NEAR(wav.samples[std::size_t(c.end + k)], wav.samples[std::size_t(c.start + k)], 650)
                << c.name << " +" << k;
        }
        // Steady inside the loop: no quiet stretch.
        double quietest = 1e9;
        // Mean absolute level of each whole 2205-sample block (0.1 s) from start to end; a partial
        // last block is skipped.
        for (int block = c.start; block + 2205 <= c.end; block += 2205) {
            double energy = 0;
            for (int n = block; n < block + 2205; ++n) {
                energy += std::abs(double(wav.samples[std::size_t(n)]));
            }
            quietest = std::min(quietest, energy / 2205);
        }
        // Every block must average above 1500.
        EXPECT_GT(quietest, 1500.0) << c.name;
    }
    const WavSamples horn = sound(QStringLiteral("horn"));
    // Both horn loop points must sit near zero level, below 200.
    EXPECT_LT(std::abs(horn.samples[38906]), 200);
    EXPECT_LT(std::abs(horn.samples[64193]), 200);
}

TEST_F(AssetgenTest, ButtonImagesHaveTheirSizesAndAlpha)
{
    // Expected pixel sizes by file name; each image must also carry an alpha channel.
    const std::map<QString, QSize> sizes{
        {QStringLiteral("RecButton0-120.png"), {120, 120}},
        {QStringLiteral("RecButton1-120.png"), {120, 120}},
        {QStringLiteral("RecButton2-120.png"), {120, 120}},
        {QStringLiteral("RecButton3-120.png"), {120, 120}},
        {QStringLiteral("RecButton0.png"), {60, 60}},
        {QStringLiteral("RecButton3.png"), {60, 60}},
        {QStringLiteral("bubbleNewIpad.png"), {534, 168}},
        {QStringLiteral("bubbleNew.png"), {267, 84}},
        {QStringLiteral("btnQuibActionsIpad.png"), {100, 100}},
        {QStringLiteral("btnFight.png"), {48, 48}},
        {QStringLiteral("btnOpenGalleryIpad.png"), {100, 100}},
        {QStringLiteral("btnOpenGallery.png"), {48, 48}},
        {QStringLiteral("Info2.png"), {40, 40}},
        {QStringLiteral("movieBlack.png"), {25, 25}},
    };
    for (const auto& [name, size] : sizes) {
        const QImage image(bundle(name));
        EXPECT_EQ(image.size(), size) << name.toStdString();
        EXPECT_TRUE(image.hasAlphaChannel()) << name.toStdString();
    }
    // Two record button states must not be the same file.
    EXPECT_NE(readAll(bundle(QStringLiteral("RecButton0-120.png"))),
              readAll(bundle(QStringLiteral("RecButton2-120.png"))));
    // The about text must contain the program's name.
    EXPECT_TRUE(QString::fromUtf8(readAll(bundle(QStringLiteral("AboutQuib.txt"))))
                    .contains(QStringLiteral("Vellumcast")));
}

TEST_F(AssetgenTest, TwoRunsGiveTheSameBytes)
{
    const auto a = snapshot(first);
    const auto b = snapshot(second);
    // More than 700 files are required, so an empty or partial bundle cannot pass.
    ASSERT_GT(a.size(), 700u);
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [path, bytes] : a) {
        const auto other = b.find(path);
        ASSERT_NE(other, b.end()) << path.toStdString();
        // Each path must exist in both bundles with identical bytes.
        EXPECT_TRUE(bytes == other->second) << path.toStdString();
    }
}

TEST_F(AssetgenTest, RunOverAnUpToDateBundleRewritesNothing)
{
    // Age every file, so that any rewrite shows in its time.
    const QDateTime old = QDateTime::fromSecsSinceEpoch(1000000000);
    std::map<QString, QDateTime> before;
    QDirIterator it(scratch, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // The file has to be open for setFileTime to work.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
        before[path] = old;
    }
    const QStringList args{QStringLiteral("--out"), scratch, QStringLiteral("--device"),
                           QStringLiteral("phone")};
    // A plain rerun over the scratch bundle must report it up to date.
    const GeneratorRun again = runAssetgen(args);
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_TRUE(again.output.contains(QStringLiteral("up to date"))) << again.output.toStdString();
    // Forced, every file is produced again but none differs, so none is written.
    const GeneratorRun forced = runAssetgen(args + QStringList{QStringLiteral("--force")});
    EXPECT_EQ(forced.exitCode, 0);
    EXPECT_TRUE(forced.output.contains(QStringLiteral(" 0 files written"))) << forced.output.toStdString();
    for (const auto& [path, time] : before) {
        if (path.endsWith(QLatin1String(".assetgen-stamp"))) {
            continue; // the stamp is touched on purpose, for the build system
        }
        // Every other file must keep the old time.
        EXPECT_EQ(QFileInfo(path).lastModified(), time) << path.toStdString();
    }
}

TEST_F(AssetgenTest, ChangedFilesAreRestoredAndStrayFramesRemoved)
{
    // Uses its own folder so the shared bundles stay unchanged.
    QTemporaryDir dir;
    const QStringList args{QStringLiteral("--out"), dir.path(), QStringLiteral("--device"),
                           QStringLiteral("phone")};
    ASSERT_EQ(runAssetgen(args).exitCode, 0);
    const QString blink = dir.filePath(kPhoneFrames + QStringLiteral("/quib_blink/quib_blink_0003.jpg"));
    const QByteArray original = readAll(blink);
    // quib_blink has six frames (0 to 5), so index 6 is an extra file.
    const QString stray = dir.filePath(kPhoneFrames + QStringLiteral("/quib_blink/quib_blink_0006.jpg"));
    {
        // Closing both files at the end of this scope flushes them before the rerun.
        QFile file(blink);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("garbage");
        QFile extra(stray);
        ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
        extra.write(original);
    }
    const GeneratorRun forced = runAssetgen(args + QStringList{QStringLiteral("--force")});
    EXPECT_EQ(forced.exitCode, 0);
    // Only the corrupted frame counts as written; the stray frame is removed, not written.
    EXPECT_TRUE(forced.output.contains(QStringLiteral(" 1 files written"))) << forced.output.toStdString();
    // The restored frame must equal the original bytes.
    EXPECT_EQ(readAll(blink), original);
    EXPECT_FALSE(QFile::exists(stray));
}

TEST(AssetgenUsage, RejectsBadArguments)
{
    QTemporaryDir dir;
    // Exit code 2 for a missing --out, an unknown device, or a non-numeric thread count.
    EXPECT_EQ(runAssetgen({QStringLiteral("--device"), QStringLiteral("phone")}).exitCode, 2);
    EXPECT_EQ(runAssetgen(
                  {QStringLiteral("--out"), dir.path(), QStringLiteral("--device"), QStringLiteral("watch")})
                  .exitCode,
              2);
    EXPECT_EQ(
        runAssetgen({QStringLiteral("--out"), dir.path(), QStringLiteral("--threads"), QStringLiteral("x")})
            .exitCode,
        2);
    // A rejected run must leave the output folder empty.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST(AssetgenUsage, ReportsAnUnwritableFolder)
{
    QTemporaryDir dir;
    // A plain file in place of the parent makes the output folder impossible to create; the run
    // must exit 1 and say "cannot".
    const QString blocked = dir.filePath(QStringLiteral("file"));
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const GeneratorRun run = runAssetgen({QStringLiteral("--out"), blocked + QStringLiteral("/bundle"),
                                          QStringLiteral("--device"), QStringLiteral("phone")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.output.contains(QStringLiteral("cannot"))) << run.output.toStdString();
}

} // namespace
