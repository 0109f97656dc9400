/*
 * Holds the registered route groups and observers in function-local statics, built on first use,
 * so registration from other files' static initializers works whatever their order. add and
 * addObserver return true so a namespace-scope bool can hold the call.
 */
#include "routegroups.h"

#include <vector>

namespace {

// Filled before main() runs and only read afterwards, so the server's threads need no lock.
std::vector<RouteGroups::Handler>& groups()
{
    static std::vector<RouteGroups::Handler> all;
    return all;
}

std::vector<RouteGroups::Observer>& observers()
{
    static std::vector<RouteGroups::Observer> all;
    return all;
}

} // namespace

bool RouteGroups::addObserver(Observer observer)
{
    observers().push_back(std::move(observer));
    return true;
}

void RouteGroups::observe(const httplib::Request& req)
{
    for (const Observer& observer : observers())
        observer(req);
}

bool RouteGroups::add(Handler handler)
{
    groups().push_back(std::move(handler));
    return true;
}

bool RouteGroups::serve(const httplib::Request& req, httplib::Response& res, const RouteContext& context)
{
    // Groups are asked in registration order, and the first to answer wins.
    for (const Handler& handler : groups()) {
        if (handler(req, res, context))
            return true;
    }
    return false;
}
