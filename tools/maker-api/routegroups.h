#pragma once

#include <httplib.h>

#include <functional>
#include <string>

// What a group of routes knows about the address it answers on.
struct RouteContext
{
    // "primary" or "fallback".
    const std::string& serverName;
    // The primary host's "host:port", for addresses written into answers.
    const std::string& primaryAuthority;
};

// The stand-in's routes beyond the grid's live in groups of their own, one file each (the house
// ad, the video ads, the gallery, the services). A group answers the paths it knows, control
// paths under "/__ctl/" included, and returns true; false passes the request on. Groups register
// themselves at start-up, so adding one touches no other file:
//
//     const bool registered = RouteGroups::add(&answerGalleryRoute);
class RouteGroups
{
  public:
    using Handler = std::function<bool(const httplib::Request&, httplib::Response&, const RouteContext&)>;

    using Observer = std::function<void(const httplib::Request&)>;

    static bool add(Handler handler);
    // Sees every request that is not a control request, before anything answers it (the house
    // ad learns the device identifiers it checks signatures against).
    static bool addObserver(Observer observer);
    static void observe(const httplib::Request& req);
    // The first group that answers, or false when none does.
    static bool serve(const httplib::Request& req, httplib::Response& res, const RouteContext& context);
};
