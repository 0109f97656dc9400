// Answers that break off after a good start: "/broken/reset/N" announces a 200 answer longer
// than it is, sends N bytes of it (the digit 1, 0 bytes unless told) and resets the connection;
// "/broken/badchunk" sends a chunked 200 answer whose first chunk is "1" and whose second chunk's
// size is no number. What arrived reads as a whole JSON value (a number): only the transfer's
// failure tells that it is not the answer. A test points any of the
// program's addresses here with a redirect rule (307 keeps a POST and its body), as for the
// trickling answers. A cut after the headers is the rule's "cut_after=0".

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

bool answerBrokenRoute(const httplib::Request& req, httplib::Response& res, const RouteContext&)
{
    if (req.path == "/broken/reset" || req.path.rfind("/broken/reset/", 0) == 0) {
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
    if (req.path == "/broken/badchunk") {
        const int fd = socketOf(req);
        res.status = 200;
        res.set_chunked_content_provider("application/json", [fd](std::size_t, httplib::DataSink& sink) {
            sink.write("1", 1);
            // Past the library's framing: a chunk whose size line is no number.
            static const char bad[] = "zz\r\n1\r\n";
            if (fd >= 0)
                (void)::send(fd, bad, sizeof bad - 1, MSG_NOSIGNAL);
            return false;
        });
        return true;
    }
    return false;
}

const bool registered = RouteGroups::add(&answerBrokenRoute);

} // namespace
