#pragma once

#include "routescript.h"

#include <httplib.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

// The maker's API host as the program sees it, on one address: the grid document, the fallback
// ping, the push-token upload and the grid's images, plus control routes under "/__ctl/" through
// which a test scripts this address's answers (see the README beside this file). The primary and
// the fallback address each run one of these.
class MakerApiServer
{
  public:
    struct Shared
    {
        // The primary host's "host:port", written into the grid document's addresses.
        std::string primaryAuthority;
        std::FILE* log = nullptr;
        std::mutex logMutex;
    };

    MakerApiServer(std::string name, Shared& shared);

    // Binds; port 0 picks a free one. The bound port, or -1.
    [[nodiscard]] int bind(const std::string& host, int port);
    // Serves until stop(); call on a thread of its own.
    void run();
    void stop();

  private:
    void handle(const httplib::Request& req, httplib::Response& res);
    void handleControl(const httplib::Request& req, httplib::Response& res);
    void serve(const httplib::Request& req, httplib::Response& res);
    void writeLog(const httplib::Request& req, int status);

    std::string m_name;
    Shared& m_shared;
    httplib::Server m_server;
    RouteScript m_script;
};
