// Answers that come steadily but slowly: "/steady/N/<anything>" (or "/steady/<anything>?bps=N")
// sends a chunked 200 answer of N bytes a second (2048 unless told), in twentieths, with no length and no
// end, until the client hangs up or for ten minutes at most. Fast enough for every rule on a transfer's pace,
// too slow to be worth waiting for: only a deadline for the whole request ends it. A test points any of the
// program's addresses here with a redirect rule. "/__ctl/steady-end" ends every such answer now,
// as a whole answer, so that a client without a deadline is not left with one.

#include "routegroups.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr auto kLongest = std::chrono::minutes(10);
constexpr int kPiecesPerSecond = 20;

std::atomic<unsigned> endings{0};

bool answerSteadyRoute(const httplib::Request& req, httplib::Response& res, const RouteContext&)
{
    if (req.path == "/__ctl/steady-end") {
        ++endings;
        res.set_content("ok", "text/plain");
        return true;
    }
    if (req.path.rfind("/steady/", 0) != 0)
        return false;
    // The pace in the path ("/steady/40960/grid") or the query.
    const std::string rest = req.path.substr(8);
    const std::string pace =
        req.has_param("bps") ? req.get_param_value("bps")
        : rest.find('/') != std::string::npos && rest.find_first_not_of("0123456789") == rest.find('/')
            ? rest.substr(0, rest.find('/'))
            : "2048";
    const int perSecond = std::clamp(std::atoi(pace.c_str()), 20, 1 << 20);
    auto piece = std::make_shared<std::string>(static_cast<std::size_t>(perSecond / kPiecesPerSecond), ' ');
    const auto start = std::chrono::steady_clock::now();
    const unsigned ending = endings.load();
    res.status = 200;
    // A type the server library does not compress of its own accord: the pace is what arrives.
    res.set_chunked_content_provider(
        "application/octet-stream", [piece, start, ending](std::size_t sent, httplib::DataSink& sink) {
            const auto now = std::chrono::steady_clock::now();
            if (now - start > kLongest || endings.load() != ending) {
                sink.done();
                return true;
            }
            // Kept to the pace from the start, however late this call comes.
            const auto due =
                start + std::chrono::milliseconds(1000 * static_cast<long long>(sent) /
                                                  (static_cast<long long>(piece->size()) * kPiecesPerSecond));
            std::this_thread::sleep_until(due);
            return sink.is_writable() &&
                   sink.write(sent == 0 ? "[" : piece->data(), sent == 0 ? 1 : piece->size());
        });
    return true;
}

const bool registered = RouteGroups::add(&answerSteadyRoute);

} // namespace
