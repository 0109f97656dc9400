/*
 * Checks the rule that sorts LeakSanitizer's direct leaks into the program's own and outside ones.
 * judgeLeakReport is given reports that report() builds from module paths, and each case gives the
 * counts expected on each side. A second test checks the bytes and module names kept for outside
 * leaks. PlantedLeakTest then runs the plantedleak helper under the sanitizer, with a copy of
 * liboutsideleak.so in a temporary folder, and reads its exit status and standard error for each
 * mode.
 */
#include "support/leakreport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <string>

namespace {

// Passed as the program under judgement, and also the module of the #0 malloc frame that report()
// writes. The start-up case shows that this frame alone does not make a leak ours.
constexpr const char* kProgram = "/build/bin/unit_tests";

// A report as LeakSanitizer prints it, one direct leak a stack, every frame naming its module.
std::string report(std::initializer_list<std::initializer_list<const char*>> leaks,
                   const char* indirect = nullptr)
{
    // Each inner list becomes one 120-byte direct leak, with frames numbered from #1 after malloc;
    // report({{kSrt, kLoader}}) gives #0 malloc, #1 in libsrt and #2 in ld-linux.
    std::string text = "==4242==ERROR: LeakSanitizer: detected memory leaks\n\n";
    for (const auto& frames : leaks) {
        text += "Direct leak of 120 byte(s) in 1 object(s) allocated from:\n";
        text += "    #0 0x55d0c0001000 in malloc (/build/bin/unit_tests+0x1000)\n";
        int n = 1;
        for (const char* module : frames)
            text += "    #" + std::to_string(n++) + " 0x7f0000001000 in f (" + module + "+0x1234)\n";
        text += "\n";
    }
    // An indirect leak, when given, follows every direct one, with 64 bytes and a single frame in
    // that module.
    if (indirect)
        text += std::string("Indirect leak of 64 byte(s) in 1 object(s) allocated from:\n"
                            "    #0 0x55d0c0001000 in malloc (/build/bin/unit_tests+0x1000)\n"
                            "    #1 0x7f0000001000 in f (") +
                indirect + "+0x10)\n\n";
    // The summary always says 120 bytes in 1 allocation, whatever the leaks above it.
    return text + "SUMMARY: AddressSanitizer: 120 byte(s) leaked in 1 allocation(s).\n";
}

// Library paths as a report names them, all outside kProgram; the verdict gives outside modules
// back by file name only.
constexpr const char* kSrt = "/lib/x86_64-linux-gnu/libsrt-gnutls.so.1.5";
constexpr const char* kAvformat = "/lib/x86_64-linux-gnu/libavformat.so.59";
constexpr const char* kAvutil = "/lib/x86_64-linux-gnu/libavutil.so.57";
constexpr const char* kLoader = "/lib64/ld-linux-x86-64.so.2";
constexpr const char* kLibc = "/lib/x86_64-linux-gnu/libc.so.6";
constexpr const char* kGlib = "/lib/x86_64-linux-gnu/libglib-2.0.so.0";
constexpr const char* kQtNetwork = "/lib/x86_64-linux-gnu/libQt6Network.so.6";
constexpr const char* kPulse = "/lib/x86_64-linux-gnu/libpulse.so.0";

struct Case
{
    const char* name;
    std::string report;
    // Expected counts of direct leaks judged ours and outside; an indirect leak adds to neither.
    int ours;
    int outside;
};

TEST(LeakRuleTest, ALeakIsOursWhenOurCodeMadeItOrCalledTheLibraryThatDid)
{
    // Together the cases keep a leak ours when the stack above malloc reaches the program through
    // at most one library. It is outside when the loader or a second library comes first, when the
    // program never appears, or when the program's first frame is only the sanitizer's
    // interceptor.
    const Case cases[] = {
        {"allocated by our code", report({{kProgram, kProgram, kLibc}}), 1, 0},
        {"a library's object we never released", report({{kQtNetwork, kProgram, kLibc}}), 1, 0},
        {"deep inside one library we called", report({{kAvutil, kAvutil, kAvutil, kProgram}}), 1, 0},
        {"in a slot of ours run by a library's event loop", report({{kProgram, kGlib, kGlib, kLibc}}), 1, 0},
        {"a library's start-up while it loads", report({{kSrt, kSrt, kLoader, kLibc, kProgram}}), 0, 1},
        {"one library inside another's call", report({{kSrt, kAvformat, kProgram}}), 0, 1},
        {"on a library's own thread", report({{kPulse, kPulse, kLibc}}), 0, 1},
        {"a libc call through the sanitizer's interceptor, made by a library",
         "Direct leak of 120 byte(s) in 1 object(s) allocated from:\n"
         "    #0 0x55d0c0001000 in malloc (/build/bin/unit_tests+0x1000)\n"
         "    #1 0x7f0000001000 in open_memstream (/lib/x86_64-linux-gnu/libc.so.6+0x10)\n"
         "    #2 0x55d0c0002000 in __interceptor_open_memstream (/build/bin/unit_tests+0x2000)\n"
         "    #3 0x7f0000003000 in srt_startup (/lib/x86_64-linux-gnu/libsrt-gnutls.so.1.5+0x30)\n"
         "    #4 0x55d0c0004000 in ours (/build/bin/unit_tests+0x4000)\n",
         0, 1},
        {"ours beside an outside one", report({{kProgram}, {kSrt, kLoader}}), 1, 1},
        {"an indirect leak goes with its direct one", report({{kProgram}}, kSrt), 1, 0},
        {"no leak", "", 0, 0},
    };
    for (const Case& c : cases) {
        // Names the case in any failure, since every case shares the same two expectations.
        SCOPED_TRACE(c.name);
        const leakcheck::LeakVerdict verdict = leakcheck::judgeLeakReport(c.report, kProgram);
        EXPECT_EQ(verdict.ours, c.ours);
        EXPECT_EQ(verdict.outside, c.outside);
    }
}

TEST(LeakRuleTest, AnOutsideLeakIsToldByItsFirstModuleAndItsBytes)
{
    const leakcheck::LeakVerdict verdict =
        leakcheck::judgeLeakReport(report({{kSrt, kLoader}, {kPulse}, {kSrt, kAvformat}}), kProgram);
    EXPECT_EQ(verdict.ours, 0);
    // Three outside leaks of 120 bytes each give 360. Their first modules are srt, pulse and srt,
    // so srt is listed once, in first-seen order.
    EXPECT_EQ(verdict.outside, 3);
    EXPECT_EQ(verdict.outsideBytes, 360);
    EXPECT_EQ(verdict.outsideModules, (std::vector<std::string>{"libsrt-gnutls.so.1.5", "libpulse.so.0"}));
}

// The rule as the sanitizer tree's programs apply it to themselves at exit.
class PlantedLeakTest : public ::testing::Test
{
  protected:
    // Skips unless built with AddressSanitizer, found either by the GCC macro or by Clang's
    // __has_feature.
    void SetUp() override
    {
#if !defined(__SANITIZE_ADDRESS__) && !(defined(__has_feature) && __has_feature(address_sanitizer))
        GTEST_SKIP() << "the leak rule is the sanitizer tree's";
#endif
        // The library goes where a library of the system would be: outside the project.
        ASSERT_TRUE(m_home.isValid());
        // The copy's path lies in the temporary folder, not the build folder, so the helper loads
        // it from there.
        m_library = m_home.filePath(QStringLiteral("liboutsideleak.so"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELLUMCAST_BIN_DIR "/liboutsideleak.so"), m_library));
    }

    // The planted program's exit status and what it printed on standard error.
    std::pair<int, QString> run(const QString& mode)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Turns leak detection on for the child; removing LSAN_OPTIONS keeps the caller's leak
        // settings out of the verdict.
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=1"));
        environment.remove(QStringLiteral("LSAN_OPTIONS"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(VELLUMCAST_BIN_DIR "/plantedleak"), {mode, m_library});
        // EXPECT rather than ASSERT, because gtest's ASSERT needs a function returning void. A
        // crash or timeout yields status -1.
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromLocal8Bit(process.readAllStandardError())};
    }

    QTemporaryDir m_home;
    QString m_library;
};

TEST_F(PlantedLeakTest, OurLeakFailsTheProgramAndAnOutsideLibrarysDoesNot)
{
    // "ours" leaks from the program itself and must fail with the sanitizer's report naming
    // plantedleak.
    const auto [oursStatus, oursText] = run(QStringLiteral("ours"));
    EXPECT_EQ(oursStatus, 23);
    EXPECT_TRUE(oursText.contains(QStringLiteral("ERROR: LeakSanitizer: detected memory leaks")))
        << oursText.toStdString();
    EXPECT_TRUE(oursText.contains(QStringLiteral("plantedleak"))) << oursText.toStdString();

    // An object the library made for the program and the program dropped is still the program's
    // leak.
    const auto [handedStatus, handedText] = run(QStringLiteral("handed-to-us"));
    EXPECT_EQ(handedStatus, 23) << handedText.toStdString();

    // The library's constructor keeps 120 bytes from load; the program exits 0 and prints only a
    // leak rule line naming the library.
    const auto [startUpStatus, startUpText] = run(QStringLiteral("outside-start-up"));
    EXPECT_EQ(startUpStatus, 0) << startUpText.toStdString();
    EXPECT_TRUE(startUpText.contains(QStringLiteral("leak rule: 120 byte(s) in 1 leak(s)")))
        << startUpText.toStdString();
    EXPECT_TRUE(startUpText.contains(QStringLiteral("liboutsideleak.so"))) << startUpText.toStdString();
    EXPECT_FALSE(startUpText.contains(QStringLiteral("ERROR: LeakSanitizer")));

    // With no leak, nothing on standard error mentions one.
    const auto [cleanStatus, cleanText] = run(QStringLiteral("none"));
    EXPECT_EQ(cleanStatus, 0);
    EXPECT_FALSE(cleanText.contains(QStringLiteral("leak"))) << cleanText.toStdString();
}

} // namespace
