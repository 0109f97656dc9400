/*
 * Checks how command-line options are read and used. `parse` takes an argument list and returns a
 * result that either has a value or carries an error message. `apply` then acts on the parsed
 * options, and the tests call it before `checkBundle` or before building an `AnimRecording`. The
 * cases cover refused values, the check of a bundle directory, and the video format that
 * recordings choose.
 */
#include "stage/programoptions.h"

#include "engine/convertaudioutils.h"
#include "recording/animrecording.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Each unusable value is refused with a message that names its option; good values are read.
TEST(ProgramOptions, RefusesUnusableValuesNamingTheOption)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("plain-file");
    // Creates an empty plain file, so `--home` and `--bundle` can be given a path that exists but
    // is not a directory.
    QFile(file).open(QIODevice::WriteOnly);
    struct Case
    {
        QStringList arguments;
        const char* named; // empty: accepted
    };
    const Case cases[] = {
        {{"--device", "phone", "--seed", "7", "--badge", "3", "--home", dir.path()}, ""},
        {{"--device", "watch"}, "--device"},
        {{"--home", ""}, "--home"},
        {{"--home", file}, "--home"},
        {{"--bundle", file}, "--bundle"},
        {{"--api-host", " "}, "--api-host"},
        {{"--seed", "x1"}, "--seed"},
        {{"--badge", "-2"}, "--badge"},
        {{"--open-url", "http://[broken"}, "--open-url"},
        {{"--ad-networks", ""}, "--ad-networks"},
        {{"--no-such-option"}, "no-such-option"},
        {{"stray"}, "stray"},
    };
    for (const Case& c : cases) {
        ProgramOptions options;
        const auto read = options.parse(c.arguments);
        const std::string what = c.arguments.join(' ').toStdString();
        // Only the first case has an empty `named`, so only it checks that each of its values was
        // stored.
        if (*c.named == '\0') {
            EXPECT_TRUE(read.has_value()) << what << ": " << read.errorMessage().toStdString();
            EXPECT_EQ(options.device, "phone");
            EXPECT_TRUE(options.seedGiven);
            EXPECT_EQ(options.seed, 7u);
            EXPECT_EQ(options.badge, 3);
        } else {
            ASSERT_FALSE(read.has_value()) << what;
            // Unknown options and stray words are matched by their bare text, which the message
            // must contain.
            EXPECT_TRUE(read.errorMessage().contains(QLatin1String(c.named)))
                << what << ": " << read.errorMessage().toStdString();
        }
    }
}

TEST(ProgramOptions, ABundleWithoutTheGeneratorsStampIsIncomplete)
{
    QTemporaryDir bundle;
    ProgramOptions options;
    ASSERT_TRUE(options.parse({"--bundle", bundle.path(), "--audio-in", "none", "--audio-out", "null",
                               "--home", bundle.filePath("home")}));
    ASSERT_TRUE(options.apply().has_value());
    const auto checked = options.checkBundle();
    // A fresh temporary directory has no stamp, so the check fails even though parsing and
    // applying succeeded.
    ASSERT_FALSE(checked.has_value());
    EXPECT_TRUE(checked.errorMessage().contains("incomplete")) << checked.errorMessage().toStdString();
    EXPECT_TRUE(checked.errorMessage().contains("--bundle DIR"));
}

TEST(ProgramOptions, ExportAviMakesLaterRecordingsExportAviMovies)
{
    QTemporaryDir home;
    for (const bool forced : {true, false}) {
        ProgramOptions options;
        QStringList arguments = {"--audio-in", "none", "--audio-out", "null", "--home", home.path()};
        if (forced) {
            arguments << "--export-avi";
        }
        ASSERT_TRUE(options.parse(arguments));
        ASSERT_TRUE(options.apply().has_value());
        const AnimRecording recording;
        // With `--export-avi` a recording never uses FFmpeg video; without it, it does so only
        // when an AAC encoder is available.
        EXPECT_EQ(recording.isFFmpegVideo(), !forced && ConvertAudioUtils::IsAACAudioEncoderAvailable());
        EXPECT_EQ(recording.videoRecordingPath().endsWith(".avi"), !recording.isFFmpegVideo());
    }
}
