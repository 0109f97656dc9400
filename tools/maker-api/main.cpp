#include "makerapiserver.h"

#include <csignal>
#include <cstdlib>
#include <mutex>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

void usage()
{
    std::fprintf(stderr, "usage: maker-api --listen HOST:PORT [--fallback-listen HOST:PORT] [--log FILE]\n"
                         "  PORT 0 picks a free port; the first line on standard output names the ports.\n");
}

bool splitAddress(const std::string& text, std::string* host, int* port)
{
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    char* end = nullptr;
    const long value = std::strtol(text.c_str() + colon + 1, &end, 10);
    if (*end != '\0' || value < 0 || value > 65535)
        return false;
    *host = text.substr(0, colon);
    *port = static_cast<int>(value);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string listen;
    std::string fallbackListen;
    std::string logPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Each option takes the next argument, and a repeated option keeps its last value. An
        // unknown argument, or an option without a value, ends with status 2.
        if ((arg == "--listen" || arg == "--fallback-listen" || arg == "--log") && i + 1 < argc) {
            (arg == "--listen" ? listen : arg == "--log" ? logPath : fallbackListen) = argv[++i];
        } else {
            usage();
            return 2;
        }
    }
    std::string host;
    int port = 0;
    std::string fallbackHost;
    int fallbackPort = 0;
    // An absent --listen leaves the text empty, which splitAddress rejects, so the primary address
    // is required.
    if (!splitAddress(listen, &host, &port) ||
        (!fallbackListen.empty() && !splitAddress(fallbackListen, &fallbackHost, &fallbackPort))) {
        usage();
        return 2;
    }

    // SIGTERM and SIGINT are taken by this thread alone (sigwait below), never by the servers'.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    // Set before any thread is created, so the server threads inherit the blocked mask.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    MakerApiServer::Shared shared;
    if (!logPath.empty()) {
        shared.log = std::fopen(logPath.c_str(), "a");
        if (!shared.log) {
            std::fprintf(stderr, "maker-api: cannot open %s: %s\n", logPath.c_str(), std::strerror(errno));
            return 1;
        }
    }
    MakerApiServer primary("primary", shared);
    MakerApiServer fallback("fallback", shared);
    const int primaryPort = primary.bind(host, port);
    if (primaryPort < 0) {
        std::fprintf(stderr, "maker-api: cannot listen on %s\n", listen.c_str());
        return 1;
    }
    shared.primaryAuthority = host + ":" + std::to_string(primaryPort);
    int boundFallback = -1;
    if (!fallbackListen.empty()) {
        boundFallback = fallback.bind(fallbackHost, fallbackPort);
        if (boundFallback < 0) {
            std::fprintf(stderr, "maker-api: cannot listen on %s\n", fallbackListen.c_str());
            return 1;
        }
    }

    std::thread primaryThread([&] { primary.run(); });
    std::thread fallbackThread;
    if (boundFallback >= 0)
        fallbackThread = std::thread([&] { fallback.run(); });
    if (boundFallback >= 0)
        std::printf("maker-api primary %s fallback %s:%d\n", shared.primaryAuthority.c_str(),
                    fallbackHost.c_str(), boundFallback);
    else
        std::printf("maker-api primary %s\n", shared.primaryAuthority.c_str());
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    primary.stop();
    fallback.stop();
    {
        std::scoped_lock lock(shared.logMutex);
        if (shared.log)
            std::fclose(shared.log);
        shared.log = nullptr;
    }
    // The listeners are closed and the log is complete. Workers may still wait on idle
    // keep-alive connections for seconds; they hold nothing worth waiting for.
    primaryThread.detach();
    if (fallbackThread.joinable())
        fallbackThread.detach();
    std::_Exit(0);
}
