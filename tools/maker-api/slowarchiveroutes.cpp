// A file that comes a byte at a time, for downloads that resume: "/slow/<anything>?bps=N&size=S"
// announces S bytes of "x" (1 MiB unless told) and sends N of them a second (1 unless told, at
// most 1000), from wherever a Range starts, until the client hangs up or for ten minutes at most.
// "/__ctl/slow-open" says how many such answers are being sent now.

#include "routegroups.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

std::atomic<int> openSlow{0};

constexpr auto kLongest = std::chrono::minutes(10);

bool answerSlowArchiveRoute(const httplib::Request& req, httplib::Response& res, const RouteContext&)
{
    if (req.path == "/__ctl/slow-open") {
        res.set_content(std::to_string(openSlow.load()), "text/plain");
        return true;
    }
    if (req.path.rfind("/slow/", 0) != 0)
        return false;
    const int perSecond =
        std::clamp(std::atoi(req.has_param("bps") ? req.get_param_value("bps").c_str() : "1"), 1, 1000);
    const std::size_t size = req.has_param("size")
                                 ? static_cast<std::size_t>(std::atoll(req.get_param_value("size").c_str()))
                                 : 1 << 20;
    const auto pause = std::chrono::microseconds(1000000 / perSecond);
    const auto start = std::chrono::steady_clock::now();
    ++openSlow;
    // With its length, so that the server library answers a Range with the rest and says where it
    // starts.
    res.set_content_provider(
        size, "application/zip",
        [pause, start](std::size_t, std::size_t, httplib::DataSink& sink) {
            if (std::chrono::steady_clock::now() - start > kLongest)
                return false;
            std::this_thread::sleep_for(pause);
            return sink.is_writable() && sink.write("x", 1);
        },
        [](bool) { --openSlow; });
    return true;
}

const bool registered = RouteGroups::add(&answerSlowArchiveRoute);

} // namespace
