// Answers that come a byte at a time: "/trickle/<anything>?bps=N" sends a chunked body of N bytes
// a second (1 unless told) until the client hangs up, or for ten minutes at most. A test points
// any of the program's addresses here with a redirect rule. "/__ctl/trickle-open" says how many
// such answers are being sent now.

#include "routegroups.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

std::atomic<int> openTrickles{0};

constexpr auto kLongest = std::chrono::minutes(10);

bool answerTrickleRoute(const httplib::Request& req, httplib::Response& res, const RouteContext&)
{
    if (req.path == "/__ctl/trickle-open") {
        res.set_content(std::to_string(openTrickles.load()), "text/plain");
        return true;
    }
    if (req.path.rfind("/trickle/", 0) != 0)
        return false;
    const int perSecond =
        std::clamp(std::atoi(req.has_param("bps") ? req.get_param_value("bps").c_str() : "1"), 1, 1000);
    const auto pause = std::chrono::microseconds(1000000 / perSecond);
    const auto start = std::chrono::steady_clock::now();
    ++openTrickles;
    res.set_chunked_content_provider(
        "application/octet-stream",
        [pause, start](std::size_t, httplib::DataSink& sink) {
            if (std::chrono::steady_clock::now() - start > kLongest) {
                sink.done();
                return true;
            }
            std::this_thread::sleep_for(pause);
            return sink.is_writable() && sink.write("x", 1);
        },
        [](bool) { --openTrickles; });
    return true;
}

const bool registered = RouteGroups::add(&answerTrickleRoute);

} // namespace
