// Answers broken in ways a connection or a server can break them, for tests of what the program
// says when a transfer fails:
//
//   /broken/badchunk      200, chunked, then a chunk whose length is not a number
//   /broken/cutchunked    200, chunked, some bytes, then the connection closes without the end
//   /broken/hugeheader    200 with one header line of `size` bytes (10 MB unless told)
//   /broken/manyheaders   200 with `count` header lines of 1 KiB each (200 unless told)

#include "routegroups.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::size_t numberParam(const httplib::Request& req, const char* key, std::size_t fallback)
{
    return req.has_param(key) ? static_cast<std::size_t>(std::atoll(req.get_param_value(key).c_str()))
                              : fallback;
}

// A body written as it is, after headers that announce it as chunked: its framing is the test's.
void rawChunkedBody(httplib::Response& res, std::string raw)
{
    res.set_header("Transfer-Encoding", "chunked");
    auto body = std::make_shared<std::string>(std::move(raw));
    res.set_content_provider("application/octet-stream", [body](std::size_t offset, httplib::DataSink& sink) {
        if (offset < body->size())
            return sink.write(body->data() + offset, body->size() - offset);
        return false; // then the connection closes
    });
}

bool answerBrokenRoute(const httplib::Request& req, httplib::Response& res, const RouteContext&)
{
    const std::string prefix = "/broken/";
    if (req.path.rfind(prefix, 0) != 0)
        return false;
    const std::string kind = req.path.substr(prefix.size());
    res.status = 200;
    if (kind == "badchunk") {
        rawChunkedBody(res, "5\r\nhello\r\nZZ\r\nnot a chunk\r\n0\r\n\r\n");
    } else if (kind == "cutchunked") {
        rawChunkedBody(res, "5\r\nhello\r\n400\r\nonly the start of a 1 KiB chunk");
    } else if (kind == "hugeheader") {
        res.set_header(
            "X-Filler",
            std::string(std::min<std::size_t>(numberParam(req, "size", 10u << 20), 64u << 20), 'a'));
        res.set_content("body", "text/plain");
    } else if (kind == "manyheaders") {
        const std::size_t count = std::min<std::size_t>(numberParam(req, "count", 200), 100000);
        for (std::size_t i = 0; i < count; ++i)
            res.set_header("X-Filler-" + std::to_string(i), std::string(1024, 'a'));
        res.set_content("body", "text/plain");
    } else {
        res.status = 404;
        res.set_content("no such breakage", "text/plain");
    }
    return true;
}

const bool registered = RouteGroups::add(&answerBrokenRoute);

} // namespace
