// Answers broken in ways a connection or a server can break them, for tests of what the program
// says when a transfer fails. What arrives of the reset and the bad chunk reads as a whole JSON
// value (a number): only the transfer's failure tells that it is not the answer. A test points any
// of the program's addresses here with a redirect rule (307 keeps a POST and its body); a cut right
// after the headers is a rule's "cut_after=0".
//
//   /broken/reset/N       200 announced longer than it is, N bytes of it (the digit 1, 0 unless
//                         told), then the connection reset
//   /broken/badchunk      200, chunked, a first chunk "1", then a chunk whose length is not a number
//   /broken/cutchunked    200, chunked, some bytes, then the connection closes without the end
//   /broken/hugeheader    200 with one header line of `size` bytes (10 MB unless told)
//   /broken/manyheaders   200 with `count` header lines of 1 KiB each (200 unless told)

#include "routegroups.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

int portOf(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

// The connection a request came on: the socket whose far end is the request's port (and whose
// near end its local port, where the server library tells it). -1 when none is found.
int socketOf(const httplib::Request& req)
{
    const int remote =
        req.remote_port > 0 ? req.remote_port : std::atoi(req.get_header_value("REMOTE_PORT").c_str());
    if (remote <= 0)
        return -1;
    const int last = static_cast<int>(sysconf(_SC_OPEN_MAX));
    for (int fd = 0; fd < std::min(last, 65536); ++fd) {
        sockaddr_storage peer = {};
        sockaddr_storage self = {};
        socklen_t peerLength = sizeof peer;
        socklen_t selfLength = sizeof self;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&self), &selfLength) != 0)
            continue;
        if (portOf(peer) == remote && (req.local_port <= 0 || portOf(self) == req.local_port))
            return fd;
    }
    return -1;
}

// Resets the connection: closed at once with nothing more sent (no orderly end), its number left
// to a socket that was never connected, which the server library then closes as its own.
void resetConnection(int fd)
{
    if (fd < 0)
        return;
    const linger abortive{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    const int placeholder = socket(AF_INET, SOCK_STREAM, 0);
    if (placeholder < 0) {
        // Without a placeholder the server's own close still ends it, abortively.
        return;
    }
    dup2(placeholder, fd);
    close(placeholder);
}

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
    if (kind == "reset" || kind.rfind("reset/", 0) == 0) {
        const std::string count = req.path.size() > 14 ? req.path.substr(14) : "0";
        const auto after = static_cast<std::size_t>(std::clamp(std::atoll(count.c_str()), 0LL, 1LL << 20));
        const int fd = socketOf(req);
        auto body = std::make_shared<std::string>(after, '1');
        res.status = 200;
        res.set_content_provider(after + 4096, "application/json",
                                 [body, fd](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     if (offset < body->size())
                                         sink.write(body->data() + offset, body->size() - offset);
                                     resetConnection(fd);
                                     return false;
                                 });
        return true;
    }
    res.status = 200;
    if (kind == "badchunk") {
        rawChunkedBody(res, "1\r\n1\r\nZZ\r\nnot a chunk\r\n0\r\n\r\n");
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
