// What arrived at each address, every header and the start of the body, for tests that check what
// a request carried where (a sign-in or a key that must stay with the host it was made for).
//
//   /__ctl/arrived[?path=P]  the requests that arrived at this address (for P only, when given),
//                            oldest first: [{"method","path","headers":{NAME:VALUE},"body"}]
//   /__ctl/arrived?forget=1  forgets what arrived at this address

#include "routegroups.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace {

// Enough of a body to find a form's fields or a part's first lines; a movie is not kept whole.
constexpr std::size_t kBodyKept = 64 * 1024;
// The newest requests of each address; older ones are let go.
constexpr std::size_t kKept = 500;

class Arrivals
{
  public:
    void note(const httplib::Request& req)
    {
        QJsonObject headers;
        for (const auto& [name, value] : req.headers)
            headers.insert(QString::fromStdString(name), QString::fromStdString(value));
        QJsonObject arrival{
            {"method", QString::fromStdString(req.method)},
            {"path", QString::fromStdString(req.path)},
            {"headers", headers},
            {"body", QString::fromUtf8(QByteArray::fromStdString(req.body.substr(0, kBodyKept)))}};
        const std::scoped_lock lock(m_mutex);
        auto& list = m_byPort[req.local_port];
        list.push_back(std::move(arrival));
        if (list.size() > kKept)
            list.pop_front();
    }

    bool control(const httplib::Request& req, httplib::Response& res)
    {
        if (req.path != "/__ctl/arrived")
            return false;
        const std::scoped_lock lock(m_mutex);
        auto& list = m_byPort[req.local_port];
        if (req.has_param("forget")) {
            list.clear();
            res.set_content("ok", "text/plain");
            return true;
        }
        const QString path = QString::fromStdString(req.get_param_value("path"));
        QJsonArray out;
        for (const QJsonObject& arrival : list) {
            if (path.isEmpty() || arrival.value("path").toString() == path)
                out.append(arrival);
        }
        res.set_content(QJsonDocument(out).toJson(QJsonDocument::Compact).toStdString(), "application/json");
        return true;
    }

  private:
    std::mutex m_mutex;
    // By the port the request came in on: each address of the stand-in has its own.
    std::map<int, std::deque<QJsonObject>> m_byPort;
};

Arrivals& arrivals()
{
    static Arrivals all;
    return all;
}

const bool registered = RouteGroups::add([](const httplib::Request& req, httplib::Response& res,
                                            const RouteContext&) { return arrivals().control(req, res); }) &&
                        RouteGroups::addObserver([](const httplib::Request& req) { arrivals().note(req); });

} // namespace
