// The transcoder's command line: the input is split into arguments at NUL bytes. Whatever they
// are, parsing ends with a usage message or with options, and an accepted picture filter chain
// is nothing but numeric crops and flips, so no other filter (and no file it would read) can reach
// the filter parser.
#include "recording/transcodeoptions.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool onlyCropsAndFlips(const std::string& chain)
{
    std::size_t start = 0;
    while (start <= chain.size()) {
        std::size_t end = chain.find(',', start);
        if (end == std::string::npos) {
            end = chain.size();
        }
        const std::string_view item = std::string_view(chain).substr(start, end - start);
        if (item != "vflip" && item != "hflip") {
            if (item.substr(0, 5) != "crop=" || item.size() == 5 ||
                item.substr(5).find_first_not_of("0123456789:") != std::string_view::npos) {
                return false;
            }
        }
        start = end + 1;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> args = {"ffmpeg"};
    std::string current;
    for (size_t i = 0; i < size && args.size() < 64; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += char(data[i]);
        }
    }
    args.push_back(current);
    std::vector<const char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    const auto options = TranscodeOptions::parse(int(argv.size()), argv.data());
    if (!options) {
        if (options.error().message.isEmpty()) {
            std::fprintf(stderr, "a refused command line without a message\n");
            std::abort();
        }
        return 0;
    }
    if (options->inputs.empty() || options->outputs.empty()) {
        std::fprintf(stderr, "options accepted without an input or an output\n");
        std::abort();
    }
    for (const TranscodeOptions::Output& output : options->outputs) {
        if (!output.videoFilters.empty() && !onlyCropsAndFlips(output.videoFilters)) {
            std::fprintf(stderr, "picture filters let through: %s\n", output.videoFilters.c_str());
            std::abort();
        }
    }
    return 0;
}
