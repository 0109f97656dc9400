/*
 * Turns a command line into TranscodeOptions, one argument at a time. Options seen before a file
 * name collect in a pending set. "-i value" moves them into an input, and a bare argument moves
 * them into an output, so each option applies only to the next file named. Every value is checked
 * as it is read, and the first bad one ends parsing with a usage error. Output-only options are
 * recorded so that an input named after them is refused.
 */
#include "recording/transcodeoptions.h"

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/parseutils.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Output scope marks options that may only come before an output name; the rest may come before
// either kind of file.
enum class Scope { Input, Output, Both };

struct OptionInfo
{
    std::string_view name;
    bool takesValue;
    Scope scope;
};

// Only "-y" takes no value. Any dash argument not in this table is refused as unrecognized.
constexpr OptionInfo kOptions[] = {
    {"-i", true, Scope::Both},    {"-f", true, Scope::Both},        {"-r", true, Scope::Both},
    {"-t", true, Scope::Both},    {"-acodec", true, Scope::Output}, {"-vcodec", true, Scope::Output},
    {"-b", true, Scope::Output},  {"-s", true, Scope::Output},      {"-qscale", true, Scope::Output},
    {"-vf", true, Scope::Output}, {"-y", false, Scope::Both},
};

// Linear search by exact name; returns nullptr for an unknown option.
const OptionInfo* findOption(std::string_view name)
{
    for (const OptionInfo& option : kOptions) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

// Settings gathered since the last file name. It is reset to defaults once an input or output
// takes them, so nothing carries over to a later file.
struct Pending
{
    std::string format;
    std::optional<AVRational> rate;
    std::optional<int64_t> durationUs;
    std::string videoCodec;
    std::string audioCodec;
    std::optional<int64_t> bitRate;
    int width = 0;
    int height = 0;
    std::optional<double> qscale;
    std::string videoFilters;
    std::vector<std::string> outputOnly; // names given, to refuse them on an input
};

// Takes a positive decimal with an optional k/K or M suffix: "64k" gives 64000 and "1.5M" gives
// 1500000. Lowercase "m", other suffixes and zero are refused.
bool parseBitRate(const char* text, int64_t& out)
{
    char* end = nullptr;
    double value = std::strtod(text, &end);
    if (end == text || !std::isfinite(value) || value <= 0) {
        return false;
    }
    if (*end == 'k' || *end == 'K') {
        value *= 1000;
        ++end;
    } else if (*end == 'M') {
        value *= 1000000;
        ++end;
    }
    // Nothing may follow the suffix, and the multiplied value must not exceed 1e10.
    if (*end != '\0' || value > 1e10) {
        return false;
    }
    out = static_cast<int64_t>(value);
    return true;
}

// A whole number of at most five digits (a picture side or an offset).
bool isSmallNumber(std::string_view text)
{
    return !text.empty() && text.size() <= 5 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "crop=W:H" or "crop=W:H:X:Y" with plain numbers: anything else (expressions, named options,
// filter labels) would hand the filter parser more than a crop.
bool isNumericCrop(std::string_view item)
{
    // Splits on every colon: "crop=640:480:0:10" gives four fields. A trailing colon adds an empty
    // field, which isSmallNumber then refuses.
    constexpr std::string_view prefix = "crop=";
    if (item.substr(0, prefix.size()) != prefix) {
        return false;
    }
    std::vector<std::string_view> fields;
    std::string_view rest = item.substr(prefix.size());
    for (;;) {
        const std::size_t colon = rest.find(':');
        fields.push_back(rest.substr(0, colon));
        if (colon == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(colon + 1);
    }
    if (fields.size() != 2 && fields.size() != 4) {
        return false;
    }
    if (!std::all_of(fields.begin(), fields.end(), isSmallNumber)) {
        return false;
    }
    // A crop of no width or height leaves no picture.
    return fields[0].find_first_not_of('0') != std::string_view::npos &&
           fields[1].find_first_not_of('0') != std::string_view::npos;
}

// Only the picture turns and a numeric crop are offered; the first other item is refused by
// name. The chain is split on commas and each item must be exactly one of those, so nothing
// else of the filter language (labels, ";", other filters) gets through.
bool filtersAllowed(const std::string& chain, std::string& refused)
{
    // An empty chain is refused with an empty item as its name.
    if (chain.empty()) {
        refused = chain;
        return false;
    }
    std::size_t start = 0;
    // The bound is "<=" so that a trailing comma still yields a last, empty item to check. For
    // "vflip,", start reaches 6 == size, the item is empty, and it is refused.
    while (start <= chain.size()) {
        std::size_t end = chain.find(',', start);
        if (end == std::string::npos) {
            end = chain.size();
        }
        const std::string_view item = std::string_view(chain).substr(start, end - start);
        if (item != "vflip" && item != "hflip" && !isNumericCrop(item)) {
            refused = item;
            return false;
        }
        start = end + 1;
    }
    return true;
}

// Wraps the message as a failed Result, which parse returns at once.
std::unexpected<platform::Error> usageError(const std::string& message)
{
    return platform::failure(QString::fromStdString(message));
}

} // namespace

platform::Result<TranscodeOptions> TranscodeOptions::parse(int argc, const char* const* argv)
{
    TranscodeOptions result;
    int first = 1;
    // "-d" is only recognized as the very first argument; anywhere else it is an unknown option.
    if (argc > 1 && argv[1] && std::strcmp(argv[1], "-d") == 0) {
        result.quiet = true;
        first = 2;
    }

    Pending pending;
    for (int i = first; i < argc; ++i) {
        if (!argv[i]) {
            return usageError("Empty argument");
        }
        const std::string_view arg = argv[i];
        // A lone "-" has size 1, so it is taken as a file name, not an option.
        if (arg.size() > 1 && arg[0] == '-') {
            const OptionInfo* option = findOption(arg);
            if (!option) {
                return usageError("Unrecognized option '" + std::string(arg.substr(1)) + "'.");
            }
            // Only "-y" reaches here, so it sets overwrite wherever it appears and never touches
            // pending.
            if (!option->takesValue) {
                result.overwrite = true;
                continue;
            }
            if (i + 1 >= argc || !argv[i + 1]) {
                return usageError("Missing argument for option '" + std::string(arg.substr(1)) + "'.");
            }
            const char* value = argv[++i];
            const std::string name(arg);
            // Output-scope names are kept until a file takes the pending set, so the check for
            // "-i" below can see them.
            if (option->scope == Scope::Output) {
                pending.outputOnly.push_back(name);
            }
            if (name == "-i") {
                // For example, "-b 64k -i in.avi" is refused, naming "-b", the first output-only
                // option given.
                if (!pending.outputOnly.empty()) {
                    return usageError("Option " + pending.outputOnly.front() +
                                      " cannot be applied to input file " + value + ".");
                }
                // An input takes only the format, rate and duration; any other pending field is
                // already empty, because the output-only check above passed.
                result.inputs.push_back({value, pending.format, pending.rate, pending.durationUs});
                pending = {};
            } else if (name == "-f") {
                pending.format = value;
            } else if (name == "-r") {
                AVRational rate{0, 1};
                // Accepts a plain rate such as "25", a ratio such as "30000/1001", or an
                // abbreviation. A zero or negative numerator or denominator is refused.
                if (av_parse_video_rate(&rate, value) < 0 || rate.num <= 0 || rate.den <= 0) {
                    return usageError(std::string("Invalid framerate value: ") + value);
                }
                pending.rate = rate;
            } else if (name == "-t") {
                int64_t us = 0;
                // The final argument 1 makes av_parse_time read a duration in microseconds, so
                // "1:30" gives 90000000. A zero or negative result is refused.
                if (av_parse_time(&us, value, 1) < 0 || us <= 0) {
                    return usageError(std::string("Invalid duration for -t: ") + value);
                }
                pending.durationUs = us;
            } else if (name == "-acodec") {
                pending.audioCodec = value;
            } else if (name == "-vcodec") {
                pending.videoCodec = value;
            } else if (name == "-b") {
                int64_t bitRate = 0;
                if (!parseBitRate(value, bitRate)) {
                    return usageError(std::string("Invalid bit rate: ") + value);
                }
                pending.bitRate = bitRate;
            } else if (name == "-s") {
                // Fills width and height straight into pending, from "WxH" or a size abbreviation.
                if (av_parse_video_size(&pending.width, &pending.height, value) < 0) {
                    return usageError(std::string("Invalid frame size: ") + value + ".");
                }
            } else if (name == "-qscale") {
                char* end = nullptr;
                const double q = std::strtod(value, &end);
                // The negated range test also refuses NaN. Trailing text after the number is
                // refused too.
                if (end == value || *end != '\0' || !(q > 0 && q <= 255)) {
                    return usageError(std::string("Invalid quality scale: ") + value);
                }
                pending.qscale = q;
            } else if (name == "-vf") {
                std::string refused;
                if (!filtersAllowed(value, refused)) {
                    return usageError("Unsupported video filter: '" + refused +
                                      "' (crop, vflip and hflip are offered).");
                }
                // The chain is stored as given once every item has passed.
                pending.videoFilters = value;
            }
            continue;
        }

        // Any argument that is not an option is an output path, and it takes every pending
        // setting.
        Output output;
        output.path = std::string(arg);
        output.format = pending.format;
        output.rate = pending.rate;
        output.durationUs = pending.durationUs;
        output.videoCodec = pending.videoCodec;
        output.audioCodec = pending.audioCodec;
        output.bitRate = pending.bitRate;
        output.width = pending.width;
        output.height = pending.height;
        output.qscale = pending.qscale;
        output.videoFilters = pending.videoFilters;
        result.outputs.push_back(std::move(output));
        pending = {};
    }

    // With no files at all, the general usage text is returned; argv[0] names the program when
    // present.
    if (result.inputs.empty() && result.outputs.empty()) {
        const char* program = argc > 0 && argv[0] ? argv[0] : "ffmpeg";
        return usageError(std::string("Hyper fast Audio and Video encoder\n") + "usage: " + program +
                          " [options] [[infile options] -i infile]... {[outfile options] outfile}...\n" +
                          "Use -h to get full help or, even better, run 'man " + program + "'");
    }
    // Outputs are checked before inputs, so a line with neither kind of file gets only the usage
    // text above.
    if (result.outputs.empty()) {
        return usageError("At least one output file must be specified");
    }
    if (result.inputs.empty()) {
        return usageError("At least one input file must be specified");
    }
    return result;
}
