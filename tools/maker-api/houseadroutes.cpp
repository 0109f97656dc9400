// The house-ad server of the banner slot: the ad description and the banner pictures.

#include "routegroups.h"

#include <QBuffer>
#include <QByteArray>
#include <QCryptographicHash>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <set>
#include <string>

namespace {

const std::string kSalt = "Ga%wQ3n#k51!=j9s2204p7";
const std::string kAdPath = "/rest/chumline/v1/housead/";
const std::string kPicturePrefix = "/housead/";
constexpr int kBanners = 3;

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

int intParam(const httplib::Request& req, const char* key)
{
    if (!req.has_param(key)) {
        return -1;
    }
    const std::string v = req.get_param_value(key);
    if (v.empty() || v.size() > 5 ||
        !std::all_of(v.begin(), v.end(), [](unsigned char c) { return std::isdigit(c); })) {
        return -1;
    }
    return std::stoi(v);
}

// A banner in the program's colours: a round badge and as many bars as the banner's number.
// Shapes only: the server has no fonts to draw text with.
std::string bannerPicture(int number, int width, int height)
{
    static const QColor colours[kBanners] = {QColor(31, 53, 80), QColor(80, 32, 32), QColor(32, 80, 48)};
    QImage image(width, height, QImage::Format_RGB32);
    const QColor base = colours[(number - 1) % kBanners];
    image.fill(base);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(base.lighter(170));
    p.drawEllipse(QPointF(height * 0.5, height * 0.5), height * 0.35, height * 0.35);
    p.setBrush(QColor(250, 214, 90));
    for (int i = 0; i < number; ++i) {
        p.drawRoundedRect(QRectF(height * (1.3 + i * 0.5), height * 0.25, height * 0.3, height * 0.5), 3, 3);
    }
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toStdString();
}

// The house-ad server: the ad description for a banner slot and the banner pictures it names.
//
// A request that identifies the device ("cid", always with a POST) must sign it with the device
// identifier the program sends with its other requests ("did"): cid is the lower-case hex SHA-1
// of the house-ad salt followed by that identifier. The server learns the identifiers from the
// requests it sees, or from /__ctl/housead?did=ID; a signature of an unknown device is refused
// with 403. Thread-safe: both addresses share one of these.
class HouseAdRoutes
{
  public:
    // The signature of a device identifier.
    [[nodiscard]] static std::string signatureFor(const std::string& deviceId);

    // Remembers the device identifier a request carries.
    void noteDevice(const httplib::Request& req);
    // Answers the house-ad routes; false for any other path.
    [[nodiscard]] bool serve(const httplib::Request& req, httplib::Response& res,
                             const std::string& authority);
    // /__ctl/housead?did=ID adds a known device, ?forget=1 forgets them all. False for other paths.
    [[nodiscard]] bool control(const httplib::Request& req, httplib::Response& res);

  private:
    void serveAd(const httplib::Request& req, httplib::Response& res, const std::string& authority);
    [[nodiscard]] bool knownSignature(const std::string& cid) const;

    mutable std::mutex m_mutex;
    std::set<std::string> m_devices;
    int m_served = 0;
};

} // namespace

std::string HouseAdRoutes::signatureFor(const std::string& deviceId)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(kSalt + deviceId), QCryptographicHash::Sha1)
        .toHex()
        .toStdString();
}

void HouseAdRoutes::noteDevice(const httplib::Request& req)
{
    if (!req.has_param("did")) {
        return;
    }
    const std::string did = req.get_param_value("did");
    if (did.empty() || did.size() > 256) {
        return;
    }
    std::scoped_lock lock(m_mutex);
    m_devices.insert(did);
}

bool HouseAdRoutes::knownSignature(const std::string& cid) const
{
    std::scoped_lock lock(m_mutex);
    return std::any_of(m_devices.begin(), m_devices.end(),
                       [&](const std::string& did) { return signatureFor(did) == cid; });
}

bool HouseAdRoutes::serve(const httplib::Request& req, httplib::Response& res, const std::string& authority)
{
    if (lower(req.path) == kAdPath) {
        serveAd(req, res, authority);
        return true;
    }
    if (req.path.rfind(kPicturePrefix, 0) != 0) {
        return false;
    }
    static const QRegularExpression name(QStringLiteral("^banner(\\d)_(\\d{1,4})x(\\d{1,4})\\.png$"));
    const auto match = name.match(QString::fromStdString(req.path.substr(kPicturePrefix.size())));
    const int number = match.hasMatch() ? match.captured(1).toInt() : 0;
    const int width = match.captured(2).toInt();
    const int height = match.captured(3).toInt();
    if (number < 1 || number > kBanners || width < 1 || height < 1 || width > 2048 || height > 512) {
        res.status = 404;
        res.set_content("no such banner", "text/plain");
        return true;
    }
    res.set_content(bannerPicture(number, width, height), "image/png");
    return true;
}

void HouseAdRoutes::serveAd(const httplib::Request& req, httplib::Response& res, const std::string& authority)
{
    const int w = intParam(req, "w");
    const int h = intParam(req, "h");
    if (w < 1 || h < 1) {
        res.status = 400;
        res.set_content("{\"error\":\"w and h are needed\"}", "application/json");
        return;
    }
    const bool identified = req.method == "POST" || req.has_param("cid");
    if (identified) {
        if (!req.has_param("appid") || !knownSignature(req.get_param_value("cid"))) {
            res.status = 403;
            res.set_content("{\"error\":\"bad signature\"}", "application/json");
            return;
        }
    }
    int number = 0;
    {
        std::scoped_lock lock(m_mutex);
        number = m_served++ % kBanners + 1;
    }
    const std::string base = "http://" + authority;
    res.set_content("{\"ad\":[{\"actionURL\":\"" + base + "/store/app?id=90000000" + std::to_string(number) +
                        "\",\"imageURL\":\"" + base + kPicturePrefix + "banner" + std::to_string(number) +
                        "_" + std::to_string(w) + "x" + std::to_string(h) + ".png\"}]}",
                    "application/json");
}

bool HouseAdRoutes::control(const httplib::Request& req, httplib::Response& res)
{
    if (req.path != "/__ctl/housead") {
        return false;
    }
    std::scoped_lock lock(m_mutex);
    if (req.has_param("forget")) {
        m_devices.clear();
    }
    if (req.has_param("did") && !req.get_param_value("did").empty()) {
        m_devices.insert(req.get_param_value("did"));
    }
    res.set_content("ok", "text/plain");
    return true;
}

namespace {

HouseAdRoutes& houseAd()
{
    static HouseAdRoutes routes;
    return routes;
}

const bool registered =
    RouteGroups::add([](const httplib::Request& req, httplib::Response& res, const RouteContext& context) {
        return houseAd().control(req, res) || houseAd().serve(req, res, context.primaryAuthority);
    }) &&
    RouteGroups::addObserver([](const httplib::Request& req) { houseAd().noteDevice(req); });

} // namespace
