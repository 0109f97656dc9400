// Scripted refusals of the social network's login: "/__ctl/login?refuse=N" makes the next N
// presses of the login page's "Log in" link end as its "Cancel" link does, so that one run can
// have a login refused and then a working one. The refusal itself is the network's own: the
// link is sent on to the refuse address with the same query.
//
// This group must see the login link before the network's group does: route groups are asked in
// the order they register, which is the order of their files' names.

#include "routegroups.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>

namespace {

std::atomic<int>& refusalsLeft()
{
    static std::atomic<int> left{0};
    return left;
}

bool takeRefusal()
{
    int left = refusalsLeft().load();
    while (left > 0) {
        if (refusalsLeft().compare_exchange_weak(left, left - 1))
            return true;
    }
    return false;
}

bool answerSocialLoginRoute(const httplib::Request& req, httplib::Response& res, const RouteContext&)
{
    if (req.path == "/__ctl/login") {
        if (req.has_param("refuse"))
            refusalsLeft().store(std::max(0, std::atoi(req.get_param_value("refuse").c_str())));
        res.set_content(std::to_string(refusalsLeft().load()), "text/plain");
        return true;
    }
    if (req.method != "GET" || req.path != "/social/dialog/oauth/grant" || !takeRefusal())
        return false;
    // Whole, as a browser would be sent on: the link's follower takes the address as it stands.
    const std::size_t query = req.target.find('?');
    res.status = 302;
    res.set_header("Location", "http://" + req.get_header_value("Host") + "/social/dialog/oauth/refuse" +
                                   (query == std::string::npos ? std::string() : req.target.substr(query)));
    return true;
}

const bool registered = RouteGroups::add(&answerSocialLoginRoute);

} // namespace
