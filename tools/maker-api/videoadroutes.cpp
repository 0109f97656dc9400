// The video-ad archives: files of any length for the resumable download, with ways to misbehave.

#include "rangeheader.h"
#include "routegroups.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <string>

namespace {

const std::string kPrefix = "/vads/";
constexpr std::size_t kMaxSize = 64u * 1024 * 1024;

// Byte i of every served file; not periodic over short spans, so a slice from a wrong offset
// never matches.
char patternByte(std::size_t i)
{
    return static_cast<char>((i * 131 + i / 256 + 7) & 0xFF);
}

std::string pattern(std::size_t from, std::size_t to)
{
    std::string out;
    out.reserve(to > from ? to - from : 0);
    for (std::size_t i = from; i < to; ++i) {
        out.push_back(patternByte(i));
    }
    return out;
}

std::mutex& lastMutex()
{
    static std::mutex m;
    return m;
}
std::string& lastRequest()
{
    static std::string s;
    return s;
}

// GET /vads/<size>/<name> serves <size> bytes of the pattern. It answers "Range: bytes=N-"
// with 206 and the rest, or 416 when N is past the end. ?mode= misbehaves:
//   ignore_range  200 with the whole file whatever the Range says;
//   wrong_range   206 from offset 0 whatever the Range asked for;
//   chunked       200 with the whole file, chunked, without a length.
// /__ctl/vads/last tells the Range and Accept-Encoding headers of the last archive request,
// as "range|accept-encoding".
bool answerVideoAdRoute(const httplib::Request& req, httplib::Response& res, const RouteContext&)
{
    if (req.path == "/__ctl/vads/last") {
        std::scoped_lock lock(lastMutex());
        res.set_content(lastRequest(), "text/plain");
        return true;
    }
    if (req.path.rfind(kPrefix, 0) != 0) {
        return false;
    }
    const std::string rest = req.path.substr(kPrefix.size());
    const std::size_t slash = rest.find('/');
    const std::string sizeText = rest.substr(0, slash);
    if (slash == std::string::npos || sizeText.empty() || sizeText.size() > 9 ||
        !std::all_of(sizeText.begin(), sizeText.end(), [](unsigned char c) { return std::isdigit(c); }) ||
        std::stoull(sizeText) > kMaxSize) {
        res.status = 404;
        res.set_content("not found", "text/plain");
        return true;
    }
    {
        std::scoped_lock lock(lastMutex());
        lastRequest() = req.get_header_value("Range") + "|" + req.get_header_value("Accept-Encoding");
    }
    const std::size_t size = std::stoull(sizeText);
    const std::string mode = req.has_param("mode") ? req.get_param_value("mode") : std::string();
    const long long start = rangeStart(req);

    if (mode == "chunked") {
        auto body = std::make_shared<std::string>(pattern(0, size));
        res.status = 200;
        res.set_chunked_content_provider(
            "application/zip", [body](std::size_t offset, httplib::DataSink& sink) {
                if (offset < body->size()) {
                    sink.write(body->data() + offset, std::min<std::size_t>(4096, body->size() - offset));
                } else {
                    sink.done();
                }
                return true;
            });
        return true;
    }
    if (start < 0) {
        res.status = 200;
        res.set_content(pattern(0, size), "application/zip");
        return true;
    }
    if (static_cast<std::size_t>(start) >= size && !(start == 0 && size == 0)) {
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(size));
        return true;
    }
    if (mode == "ignore_range" || mode == "wrong_range") {
        // The server's own Range handling would cut a plain body; a streamed one is sent as it
        // is, with the length announced by hand.
        auto body = std::make_shared<std::string>(pattern(0, size));
        res.status = mode == "ignore_range" ? 200 : 206;
        if (mode == "wrong_range") {
            res.set_header("Content-Range",
                           "bytes 0-" + std::to_string(size - 1) + "/" + std::to_string(size));
        }
        res.set_header("Content-Length", std::to_string(size));
        res.set_content_provider("application/zip", [body](std::size_t offset, httplib::DataSink& sink) {
            if (offset < body->size()) {
                sink.write(body->data() + offset, std::min<std::size_t>(4096, body->size() - offset));
            } else {
                sink.done();
            }
            return true;
        });
        return true;
    }
    // Answered with 206 and the rest by the server's own Range handling.
    res.set_content(pattern(0, size), "application/zip");
    return true;
}

const bool registered = RouteGroups::add(&answerVideoAdRoute);

} // namespace
