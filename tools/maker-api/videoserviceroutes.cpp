// The video service as the program's upload client sees it: the sign-in, the upload of an entry
// with its movie, the uploaded entry's own page and a watch page; and, on the maker's side, the
// registration of an upload, whose signature is checked. Everything can be scripted to fail
// through /__ctl/video (see the README).

#include "routegroups.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const std::string kLoginPath = "/accounts/login";
const std::string kUploadsPath = "/feeds/api/users/default/uploads";
// registerUpload splits whatever follows this prefix into path segments.
const std::string kRegisterPrefix = "/rest/Chumline/v1/video/register-upload/";
// Appended last to the text that is hashed for the signature; a client signs with the same value
// or its signature is refused.
const char* const kRegisterSalt = "3q8zkw5m2x4";
// Any other length of the X-Developer-Key header gets 400 InvalidDeveloperKey, unless the body's
// part count is wrong too, which is reported first.
constexpr std::size_t kDeveloperKeyLength = 98;
// How long a held-up answer waits at most for its release.
constexpr auto kLongestHold = std::chrono::seconds(20);

// One accepted upload: entry is the first multipart part's content, movie the second part's bytes
// and movieType that part's Content-Type, slug the percent-decoded Slug header and user the name
// the bearer token was issued for.
struct Upload
{
    std::string id;
    std::string entry;
    std::string slug;
    std::string movieType;
    std::string movie;
    std::string developerKey;
    std::string user;
};

// Shared by every handler in the process; every field is read and written only while mutex is
// held.
struct State
{
    std::mutex mutex;
    // What the next requests answer: "ok", or an error code for the sign-in and the upload;
    // "status:N", "malformed" or "hold" as well for the upload; "malformed" or "hold" for the
    // entry's page.
    std::string signin = "ok";
    std::string upload = "ok";
    std::string entry = "ok";
    std::map<std::string, std::string> tokens; // token -> user
    std::vector<Upload> uploads;
    QJsonArray registrations;
    // One counter for tokens and upload ids alike: a sign-in then an upload give "token-1" and
    // "v2".
    int next = 1;
};

State& state()
{
    static State s;
    return s;
}

// Kept outside the mutex so that hold() can poll it without the lock; each release or reset raises
// it and ends every hold begun before.
std::atomic<int>& releases()
{
    static std::atomic<int> count{0};
    return count;
}

// Holds an answer until the test releases it (or a reset does), at most kLongestHold.
void hold()
{
    // Any change of the count after this snapshot ends the wait; polling every 20 ms, a release
    // takes up to 20 ms to be seen. The caller must not hold the state mutex here, or the control
    // request that releases it could not set modes meanwhile.
    const int before = releases().load();
    const auto until = std::chrono::steady_clock::now() + kLongestHold;
    while (releases().load() == before && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

std::string errorDocument(const std::string& code)
{
    return "<?xml version='1.0' encoding='UTF-8'?><errors><error><domain>service</domain><code>" + code +
           "</code></error></errors>";
}

// The entry's links point back at the host the client used; a request without a Host header gets
// the context's primary authority.
std::string hostOf(const httplib::Request& req, const RouteContext& context)
{
    const std::string host = req.get_header_value("Host");
    return host.empty() ? context.primaryAuthority : host;
}

// The alternate link goes to /watch, which this file answers, and the self link to the uploads
// path plus id, which serveEntry answers. receiveUpload passes withMedia false and serveEntry
// true, so only the entry's own page carries the content and thumbnail URLs.
std::string entryDocument(const std::string& host, const Upload& u, bool withMedia)
{
    std::string xml =
        "<?xml version='1.0' encoding='UTF-8'?>"
        "<entry xmlns='http://www.w3.org/2005/Atom' xmlns:media='http://search.yahoo.com/mrss/'>"
        "<id>tag:video.stand-in:video:" +
        u.id +
        "</id>"
        "<link rel='alternate' type='text/html' href='http://" +
        host + "/watch?v=" + u.id +
        "'/>"
        "<link rel='self' type='application/atom+xml' href='http://" +
        host + kUploadsPath + "/" + u.id + "'/>";
    if (withMedia) {
        xml += "<media:group><media:content url='http://" + host + "/v/" + u.id +
               "?f=user_uploads&amp;app=stand-in' type='application/x-shockwave-flash' medium='video'/>"
               "<media:thumbnail url='http://" +
               host + "/vi/" + u.id + "/0.jpg' height='360' width='480'/></media:group>";
    }
    return xml + "</entry>";
}

// The parts of a multipart/related body: each part's headers and content.
struct Part
{
    std::string headers;
    std::string content;
};

// Returns no parts for a Content-Type that does not start with multipart/related or has no
// boundary parameter, which receiveUpload then rejects as InvalidRequest.
std::vector<Part> partsOf(const httplib::Request& req)
{
    std::vector<Part> parts;
    const std::string type = req.get_header_value("Content-Type");
    const auto at = type.find("boundary=");
    if (type.rfind("multipart/related", 0) != 0 || at == std::string::npos)
        return parts;
    std::string boundary = type.substr(at + 9);
    // A quoted boundary loses its quotes; an unquoted one runs to the end of the header.
    if (!boundary.empty() && boundary.front() == '"')
        boundary = boundary.substr(1, boundary.find('"', 1) - 1);
    const std::string delimiter = "--" + boundary;
    // For "--b\r\nH\r\n\r\nDATA\r\n--b--" the first part gets headers "\r\nH" and content "DATA";
    // pos then lands on the next "--b", and the "--" after it ends the loop.
    std::size_t pos = req.body.find(delimiter);
    while (pos != std::string::npos) {
        pos += delimiter.size();
        if (req.body.compare(pos, 2, "--") == 0)
            break;
        const std::size_t headersEnd = req.body.find("\r\n\r\n", pos);
        const std::size_t next = req.body.find("\r\n" + delimiter, pos);
        // A part with no blank line before the next delimiter, or no further delimiter at all,
        // ends the parse and keeps the parts found so far.
        if (headersEnd == std::string::npos || next == std::string::npos || headersEnd > next)
            break;
        parts.push_back(
            {req.body.substr(pos, headersEnd - pos), req.body.substr(headersEnd + 4, next - headersEnd - 4)});
        pos = next + 2;
    }
    return parts;
}

// The first header whose name matches without regard to case, with its value trimmed; empty when
// there is none. A line with no colon, or one starting with a colon, is skipped.
std::string headerValue(const std::string& headers, const std::string& name)
{
    const QString text = QString::fromStdString(headers);
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        const auto colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0 &&
            line.left(colon).trimmed().compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed().toStdString();
    }
    return {};
}

void signIn(const httplib::Request& req, httplib::Response& res)
{
    State& s = state();
    std::scoped_lock lock(s.mutex);
    const std::string user = req.get_param_value("user");
    // A scripted failure wins even over good credentials; it is answered with the scripted code as
    // the error.
    if (s.signin != "ok") {
        res.status = 403;
        res.set_content(errorDocument(s.signin), "application/xml");
        return;
    }
    // Any non-empty user and password are accepted; the token then stands for that user in later
    // uploads.
    if (user.empty() || req.get_param_value("password").empty()) {
        res.status = 403;
        res.set_content(errorDocument("BadAuthentication"), "application/xml");
        return;
    }
    const std::string token = "token-" + std::to_string(s.next++);
    s.tokens[token] = user;
    res.set_content("Auth=" + token + "\n", "text/plain");
}

void receiveUpload(const httplib::Request& req, httplib::Response& res, const RouteContext& context)
{
    std::string mode;
    {
        std::scoped_lock lock(state().mutex);
        mode = state().upload;
    }
    // The mode was read under the lock and the lock let go before the hold, so control requests
    // can change modes and release it meanwhile; a released hold goes on as "ok".
    if (mode == "hold") {
        hold();
        mode = "ok";
    }
    State& s = state();
    std::scoped_lock lock(s.mutex);
    const std::string auth = req.get_header_value("Authorization");
    // Only "Bearer <token>" with a token from a sign-in is accepted; anything else is 401
    // TokenInvalid.
    const auto token = s.tokens.find(auth.rfind("Bearer ", 0) == 0 ? auth.substr(7) : std::string());
    if (token == s.tokens.end()) {
        res.status = 401;
        res.set_content(errorDocument("TokenInvalid"), "application/xml");
        return;
    }
    const std::string key = req.get_header_value("X-Developer-Key");
    const auto parts = partsOf(req);
    // Checks run in order token, key and parts, scripted status, scripted error, so a scripted
    // failure is only seen by an otherwise well-formed request.
    if (key.size() != kDeveloperKeyLength || parts.size() != 2) {
        res.status = 400;
        res.set_content(errorDocument(parts.size() != 2 ? "InvalidRequest" : "InvalidDeveloperKey"),
                        "application/xml");
        return;
    }
    if (mode.rfind("status:", 0) == 0) {
        // "status:503" answers 503 with a plain-text body.
        res.status = std::atoi(mode.c_str() + 7);
        res.set_content("the service is not well", "text/plain");
        return;
    }
    // Any other mode is taken as an error code and sent in the error document with 403.
    if (mode != "ok" && mode != "malformed") {
        res.status = 403;
        res.set_content(errorDocument(mode), "application/xml");
        return;
    }
    Upload u;
    u.id = "v" + std::to_string(s.next++);
    u.entry = parts[0].content;
    u.movieType = headerValue(parts[1].headers, "Content-Type");
    u.movie = parts[1].content;
    u.slug = QUrl::fromPercentEncoding(QByteArray::fromStdString(req.get_header_value("Slug"))).toStdString();
    u.developerKey = key;
    u.user = token->second;
    // Stored before the answer is chosen, so a malformed answer still leaves the upload in the
    // list that /__ctl/video/uploads reports.
    s.uploads.push_back(u);
    res.status = 201;
    if (mode == "malformed") {
        // A cut-off document with an unfinished self link.
        res.set_content("<?xml version='1.0'?><entry><link rel='self' href='", "application/atom+xml");
    } else {
        res.set_content(entryDocument(hostOf(req, context), u, false), "application/atom+xml");
    }
}

void serveEntry(const httplib::Request& req, httplib::Response& res, const RouteContext& context)
{
    std::string mode;
    {
        std::scoped_lock lock(state().mutex);
        mode = state().entry;
    }
    // Unlike an upload, the mode stays "hold" after the wait, so the full document is served.
    if (mode == "hold")
        hold();
    std::scoped_lock lock(state().mutex);
    // The id is the rest of the path after "uploads/"; no match gives 404 NotFound.
    const std::string id = req.path.substr(kUploadsPath.size() + 1);
    for (const Upload& u : state().uploads) {
        if (u.id == id) {
            if (mode == "malformed") {
                res.set_content("<entry><media:thumbnail url= <media:content url=", "application/atom+xml");
            } else {
                res.set_content(entryDocument(hostOf(req, context), u, true), "application/atom+xml");
            }
            return;
        }
    }
    res.status = 404;
    res.set_content(errorDocument("NotFound"), "application/xml");
}

// "/rest/Chumline/v1/video/register-upload/YouTube/<family>/<app scheme>/"
void registerUpload(const httplib::Request& req, httplib::Response& res)
{
    // The trailing slash is required: ".../YouTube/iPad/app/" splits into the service name,
    // "iPad", "app" and an empty fourth segment.
    const QStringList segments =
        QString::fromStdString(req.path.substr(kRegisterPrefix.size())).split(QLatin1Char('/'));
    const bool shaped = segments.size() == 4 && segments[3].isEmpty() &&
                        segments[0] == QLatin1String("YouTube") &&
                        (segments[1] == QLatin1String("iPad") || segments[1] == QLatin1String("iPhone"));
    auto param = [&req](const char* name) { return QString::fromStdString(req.get_param_value(name)); };
    // Every request is recorded, valid or not; value() yields an empty string for a missing
    // segment.
    QJsonObject record{{"method", QString::fromStdString(req.method)},
                       {"service", segments.value(0)},
                       {"family", segments.value(1)},
                       {"appname", segments.value(2)},
                       {"body", QString::fromStdString(req.body)},
                       {"contentType", QString::fromStdString(req.get_header_value("Content-Type"))}};
    QJsonObject query;
    for (const auto& [name, value] : req.params)
        query.insert(QString::fromStdString(name), QString::fromStdString(value));
    record.insert("query", query);
    // No separators: the fixed service name, family, app name and the seven query values in this
    // order, then the salt; a missing parameter adds nothing.
    const QString signedText = QStringLiteral("YouTube") + segments.value(1) + segments.value(2) +
                               param("videoUrl") + param("did") + param("lc") + param("v") + param("model") +
                               param("addOns") + QLatin1String(kRegisterSalt);
    // toHex gives lowercase hex, and the sig comparison is exact, so an uppercase signature fails.
    const QString expected =
        QString::fromLatin1(QCryptographicHash::hash(signedText.toUtf8(), QCryptographicHash::Sha1).toHex());
    const bool valid = shaped && req.method == "POST" && req.has_param("sig") && param("sig") == expected;
    record.insert("signatureValid", valid);
    {
        std::scoped_lock lock(state().mutex);
        state().registrations.append(record);
    }
    if (valid) {
        res.set_content("{\"result\":\"ok\"}", "application/json");
    } else {
        res.status = 403;
        res.set_content("bad signature", "text/plain");
    }
}

// Reports each movie by size and SHA-1 rather than its bytes; the caller must already hold the
// state mutex.
std::string uploadsJson()
{
    QJsonArray all;
    for (const Upload& u : state().uploads) {
        all.append(QJsonObject{
            {"id", QString::fromStdString(u.id)},
            {"user", QString::fromStdString(u.user)},
            {"slug", QString::fromStdString(u.slug)},
            {"movieType", QString::fromStdString(u.movieType)},
            {"movieSize", double(u.movie.size())},
            {"movieSha1", QString::fromLatin1(QCryptographicHash::hash(QByteArray::fromStdString(u.movie),
                                                                       QCryptographicHash::Sha1)
                                                  .toHex())},
            {"developerKey", QString::fromStdString(u.developerKey)},
            {"entry", QString::fromStdString(u.entry)}});
    }
    return QJsonDocument(all).toJson(QJsonDocument::Compact).toStdString();
}

bool control(const httplib::Request& req, httplib::Response& res)
{
    State& s = state();
    // Release and reset raise the count first, ending every current hold; reset then restores all
    // three modes and clears uploads and registrations but keeps tokens and the counter. Mode
    // parameters apply after a reset in the same request, so "?reset&upload=hold" leaves uploads
    // held.
    if (req.path == "/__ctl/video") {
        if (req.has_param("release") || req.has_param("reset"))
            ++releases();
        std::scoped_lock lock(s.mutex);
        if (req.has_param("reset")) {
            s.signin = s.upload = s.entry = "ok";
            s.uploads.clear();
            s.registrations = QJsonArray();
        }
        for (auto [name, field] :
             {std::pair{"signin", &s.signin}, std::pair{"upload", &s.upload}, std::pair{"entry", &s.entry}}) {
            if (req.has_param(name))
                *field = req.get_param_value(name);
        }
        res.set_content("ok", "text/plain");
        return true;
    }
    std::scoped_lock lock(s.mutex);
    if (req.path == "/__ctl/video/uploads") {
        res.set_content(uploadsJson(), "application/json");
    } else if (req.path == "/__ctl/video/movie") {
        if (s.uploads.empty()) {
            res.status = 404;
            res.set_content("nothing was uploaded", "text/plain");
        } else {
            // Only the latest upload's movie bytes are served.
            res.set_content(s.uploads.back().movie, "application/octet-stream");
        }
    } else if (req.path == "/__ctl/video/registrations") {
        res.set_content(QJsonDocument(s.registrations).toJson(QJsonDocument::Compact).toStdString(),
                        "application/json");
    } else {
        // Other paths under /__ctl/video are left for another route group.
        return false;
    }
    return true;
}

bool answerVideoServiceRoute(const httplib::Request& req, httplib::Response& res, const RouteContext& context)
{
    const std::string& path = req.path;
    // A prefix match, so "/__ctl/videos" also goes to control, which answers false for it.
    if (path.rfind("/__ctl/video", 0) == 0)
        return control(req, res);
    if (path == kLoginPath && req.method == "POST") {
        signIn(req, res);
    } else if (path == kUploadsPath && req.method == "POST") {
        receiveUpload(req, res, context);
    } else if (path.rfind(kUploadsPath + "/", 0) == 0 && req.method == "GET") {
        serveEntry(req, res, context);
    } else if (path.rfind(kRegisterPrefix, 0) == 0) {
        registerUpload(req, res);
    } else if (path == "/watch") {
        res.set_content("<html><body>Video " + req.get_param_value("v") + "</body></html>", "text/html");
    } else {
        // False leaves the request to the other registered route groups.
        return false;
    }
    return true;
}

const bool registered = RouteGroups::add(&answerVideoServiceRoute);

} // namespace
