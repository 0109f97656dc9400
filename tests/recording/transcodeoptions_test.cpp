/*
 * Checks TranscodeOptions::parse on ffmpeg-style argument lists: which picture filters it accepts,
 * and how it hands each option to the input or output that follows it, refusing an output-only
 * option placed before an input.
 */
#include "recording/transcodeoptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

platform::Result<TranscodeOptions> parseFilters(const std::string& filters)
{
    // The filter comes after the input and before the output file, so it belongs to the output,
    // the only place a filter is allowed.
    const char* argv[] = {"ffmpeg", "-i", "in.mp4", "-vf", filters.c_str(), "out.mp4"};
    return TranscodeOptions::parse(6, argv);
}

// Only a numeric crop and the two flips reach the filter parser; everything else of the filter
// language (other filters, labels, ";" chains, expressions, named options) is refused.
TEST(TranscodeOptionsTest, PictureFiltersAreANumericCropAndTheFlipsOnly)
{
    struct Case
    {
        std::string filters;
        bool accepted;
    };
    // Accepted crops are two or four plain positive numbers joined by colons, the flips take no
    // argument, and pieces are joined by single commas with no spaces or empty pieces; zero,
    // leading zeros, negatives and a six-digit width are refused.
    const std::vector<Case> cases = {
        {"crop=404:228:0:38", true},
        {"crop=404:228", true},
        {"vflip", true},
        {"hflip", true},
        {"crop=404:228:0:0,vflip,hflip", true},
        {"crop=64:48[a];[a]drawtext=textfile=/etc/hostname", false},
        {"movie=/etc/hostname", false},
        {"crop=64:48,movie=x.png", false},
        {"drawtext=text=x", false},
        {"crop=iw/2:ih/2", false},
        {"crop=w=64:h=48", false},
        {"crop=64", false},
        {"crop=64:48:0", false},
        {"crop=64:48:0:0:1", false},
        {"crop=0:48", false},
        {"crop=64:00", false},
        {"crop=-64:48", false},
        {"crop=123456:48", false},
        {"crop=64:48:", false},
        {"crop=", false},
        {"vflip=1", false},
        {" vflip", false},
        {"vflip,", false},
        {",hflip", false},
        {"vflip;hflip", false},
        {"", false},
    };
    for (const Case& c : cases) {
        const auto options = parseFilters(c.filters);
        EXPECT_EQ(options.has_value(), c.accepted) << "'" << c.filters << "'";
        if (options) {
            ASSERT_EQ(options->outputs.size(), 1u);
            // An accepted chain is kept exactly as written, as one string on the single output.
            EXPECT_EQ(options->outputs[0].videoFilters, c.filters);
        } else {
            EXPECT_TRUE(options.errorMessage().contains(QStringLiteral("Unsupported video filter")))
                << options.errorMessage().toStdString();
        }
    }
}

TEST(TranscodeOptionsTest, OptionsGoToTheNextInputOrOutput)
{
    // -f and -r come before -i, so they describe the input; -t, -s and -qscale come after it and
    // go to out.mp4.
    const char* argv[] = {"ffmpeg",   "-f", "image2",  "-r",      "10",  "-i", "frames%04d.jpg", "-t",
                          "00:00:15", "-s", "404x228", "-qscale", "3.5", "-y", "out.mp4"};
    const auto options = TranscodeOptions::parse(15, argv);
    ASSERT_TRUE(options) << options.errorMessage().toStdString();
    ASSERT_EQ(options->inputs.size(), 1u);
    EXPECT_EQ(options->inputs[0].format, "image2");
    EXPECT_EQ(options->inputs[0].rate->num, 10);
    EXPECT_FALSE(options->inputs[0].durationUs);
    ASSERT_EQ(options->outputs.size(), 1u);
    // -t 00:00:15 reads as 15 seconds, stored in microseconds.
    EXPECT_EQ(options->outputs[0].durationUs, 15000000);
    EXPECT_EQ(options->outputs[0].width, 404);
    EXPECT_EQ(options->outputs[0].height, 228);
    EXPECT_TRUE(options->overwrite);

    // -vf before any -i would attach to the input, and is refused rather than moved to the output.
    const char* misplaced[] = {"ffmpeg", "-vf", "vflip", "-i", "in.mp4", "out.mp4"};
    const auto refused = TranscodeOptions::parse(6, misplaced);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.errorMessage().contains(QStringLiteral("cannot be applied to input")));
}

} // namespace
