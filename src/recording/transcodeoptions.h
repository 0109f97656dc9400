#pragma once

#include "platform/foundation/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/rational.h>
}

// The command line the transcoder driver understands: the subset of the usual transcoder's
// options that the movie export and the user-video cutter pass. Options apply to the next
// "-i" input or to the next output file name, as on that command line.
struct TranscodeOptions
{
    struct Input
    {
        std::string path;
        std::string format;                // "-f"
        std::optional<AVRational> rate;    // "-r": the frames are stamped at this rate
        std::optional<int64_t> durationUs; // "-t": read no further than this
    };
    struct Output
    {
        std::string path;
        std::string format;                // "-f"
        std::optional<AVRational> rate;    // "-r": frames are duplicated or dropped to this rate
        std::optional<int64_t> durationUs; // "-t"
        std::string videoCodec;            // "-vcodec"
        std::string audioCodec;            // "-acodec" (only "copy")
        std::optional<int64_t> bitRate;    // "-b": the video bit rate
        int width = 0;                     // "-s"
        int height = 0;
        std::optional<double> qscale; // "-qscale": fixed video quantiser
        std::string videoFilters;     // "-vf": crop, vflip, hflip
    };

    std::vector<Input> inputs;
    std::vector<Output> outputs;
    bool overwrite = false; // "-y"
    bool quiet = false;     // "-d" as the first argument

    // Parses argv[1..argc-1] (argv[0] is the program name); a usage error carries the message
    // to show.
    [[nodiscard]] static platform::Result<TranscodeOptions> parse(int argc, const char* const* argv);
};
