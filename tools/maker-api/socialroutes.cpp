// The social network as the program's client sees it: the login page with its redirect to the
// program's loopback listener, the REST calls (upload limit, page fan, feed post), the graph
// uploads (videos, photos), each checking the access token. What was uploaded and posted is
// kept so a test can compare it with what the program had.
//
// Control, under /__ctl/social:
//   /__ctl/social?upload_limit=N&fan=0|1&expires_in=S&revoke=1&reset=1
//       the limit "size" answered (bytes, default 1 GB; "none" leaves "size" out), the page-fan
//       answer (default 0, not a fan), the life of new tokens (default 3600 s), forgetting every
//       token issued so far (the next call gets error 102), forgetting everything.
//   /__ctl/social/uploads   every upload as JSON: path, name, filename, contentType, size, sha1,
//                           and the text fields.
//   /__ctl/social/upload?n=K   the bytes of upload K (from 0).
//   /__ctl/social/posts     every feed post's parameters as JSON.
// Failures beyond these come from the generic rules (/__ctl/rule?path=/social/...).

#include "routegroups.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

// One accepted graph upload. If several multipart parts carry a filename, the one met last in the
// loop gives name, filename, contentType and bytes. Every other part except access_token lands in
// fields as a string.
struct Upload
{
    // The upload's path with "graph/" already removed, so "/social/graph/me/videos" is stored as
    // "me/videos".
    std::string path;
    std::string name;
    std::string filename;
    std::string contentType;
    std::string bytes;
    QJsonObject fields;
};

// State shared by every handler in this group. Each handler reads or writes it only while holding
// mutex, and one static instance lives for the whole process.
struct SocialState
{
    std::mutex mutex;
    // The only thing checked when a call arrives: an access_token is accepted exactly when it is
    // in this set. Revoke and reset empty it.
    std::set<std::string> tokens;
    // Never reset, so numbering continues across resets. After three grants and a reset, the next
    // token is "token4", and old tokens can never become valid again.
    int issued = 0;
    // 1LL << 30 is 1073741824 bytes, the default "size" in the upload-limit answer.
    long long uploadLimit = 1LL << 30;
    bool limitKnown = true;
    // The exact body answered to pages.isFan, always the JSON text "0" or "1".
    std::string fan = "0";
    long long expiresIn = 3600;
    std::vector<Upload> uploads;
    // One object per accepted stream.publish. Its length after appending gives the post id.
    QJsonArray posts;
};

SocialState& state()
{
    static SocialState s;
    return s;
}

const std::string kPrefix = "/social/";
const std::string kSessionExpired =
    R"({"error_code":102,"error_msg":"Session key invalid or no longer valid"})";

// A query or form field is looked up first, then a multipart part of that name. A missing
// parameter and an empty one both come back as an empty string.
std::string param(const httplib::Request& req, const char* key)
{
    if (req.has_param(key)) {
        return req.get_param_value(key);
    }
    if (req.has_file(key)) {
        return req.get_file_value(key).content;
    }
    return {};
}

// Only the program's own loopback listener may receive a token.
bool loopbackRedirect(const std::string& uri)
{
    const QUrl url(QString::fromStdString(uri), QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("http") &&
           url.host() == QLatin1String("127.0.0.1") && url.port() > 0;
}

// Items are appended to whatever query the redirect URI already has. Each value is percent-encoded
// first, so an '&' or '=' inside state stays part of that value.
std::string redirectTo(const std::string& uri, const std::vector<std::pair<QString, QString>>& items)
{
    QUrl url(QString::fromStdString(uri));
    QUrlQuery query(url);
    for (const auto& [k, v] : items) {
        query.addQueryItem(k, QString::fromUtf8(QUrl::toPercentEncoding(v)));
    }
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded).toStdString();
}

std::string htmlEscape(const std::string& text)
{
    return QString::fromStdString(text).toHtmlEscaped().toStdString();
}

void loginPage(const httplib::Request& req, httplib::Response& res)
{
    const std::string clientId = param(req, "client_id");
    const std::string redirect = param(req, "redirect_uri");
    const std::string stateParam = param(req, "state");
    // The client id must be exactly 15 decimal digits: "123456789012345" passes, while
    // "12345678901234a" or a 14-digit id gets 400.
    const bool idOk = clientId.size() == 15 && clientId.find_first_not_of("0123456789") == std::string::npos;
    if (!idOk || !loopbackRedirect(redirect) || stateParam.empty()) {
        res.status = 400;
        res.set_content("Bad login request", "text/plain");
        return;
    }
    // The grant and refuse links carry redirect_uri and state forward so that loginAnswer can
    // redirect back. The query is HTML-escaped because it sits inside an href attribute.
    QUrlQuery back;
    back.addQueryItem(QStringLiteral("redirect_uri"),
                      QString::fromUtf8(QUrl::toPercentEncoding(QString::fromStdString(redirect))));
    back.addQueryItem(QStringLiteral("state"),
                      QString::fromUtf8(QUrl::toPercentEncoding(QString::fromStdString(stateParam))));
    const std::string q = back.toString(QUrl::FullyEncoded).toStdString();
    // scope is never checked, only shown, escaped so markup in it renders as text.
    const std::string scope = htmlEscape(param(req, "scope"));
    res.set_content("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Log in</title></head><body>"
                    "<h1>Log in to the social network</h1><p>Vellumcast asks for: " +
                        scope +
                        "</p>"
                        "<p><a id=\"grant\" href=\"/social/dialog/oauth/grant?" +
                        htmlEscape(q) +
                        "\">Log in</a> "
                        "<a id=\"refuse\" href=\"/social/dialog/oauth/refuse?" +
                        htmlEscape(q) +
                        "\">Cancel</a></p>"
                        "</body></html>",
                    "text/html; charset=utf-8");
}

void loginAnswer(const httplib::Request& req, httplib::Response& res, bool grant)
{
    const std::string redirect = param(req, "redirect_uri");
    // The redirect is checked again because the grant and refuse links can be requested directly,
    // without passing the login page.
    if (!loopbackRedirect(redirect)) {
        res.status = 400;
        res.set_content("Bad redirect", "text/plain");
        return;
    }
    const QString st = QString::fromStdString(param(req, "state"));
    std::string location;
    if (grant) {
        SocialState& s = state();
        std::scoped_lock lock(s.mutex);
        // Incrementing under the lock gives each grant a distinct token, e.g. the third grant
        // issues "token3".
        const std::string token = "token" + std::to_string(++s.issued);
        s.tokens.insert(token);
        location = redirectTo(redirect, {{QStringLiteral("access_token"), QString::fromStdString(token)},
                                         {QStringLiteral("expires_in"), QString::number(s.expiresIn)},
                                         {QStringLiteral("state"), st}});
    } else {
        // Refusal issues no token and touches no state, only the error redirect.
        location = redirectTo(redirect, {{QStringLiteral("error"), QStringLiteral("access_denied")},
                                         {QStringLiteral("error_reason"), QStringLiteral("user_denied")},
                                         {QStringLiteral("state"), st}});
    }
    res.status = 302;
    res.set_header("Location", location);
}

bool tokenValid(const httplib::Request& req)
{
    SocialState& s = state();
    std::scoped_lock lock(s.mutex);
    // A missing access_token reads as an empty string. Every issued token starts with "token", so
    // that lookup fails.
    return s.tokens.count(param(req, "access_token")) > 0;
}

// method is the path after "method/", e.g. "/social/method/pages.isFan" gives "pages.isFan". Token
// failures answer error 102 without setting a status, unlike graphUpload's 400.
void restCall(const std::string& method, const httplib::Request& req, httplib::Response& res)
{
    if (!tokenValid(req)) {
        res.set_content(kSessionExpired, "application/json");
        return;
    }
    SocialState& s = state();
    std::scoped_lock lock(s.mutex);
    if (method == "facebook.video.getUploadLimits") {
        // When the limit was set to "none", only "length" is sent, so the client sees no size at
        // all.
        res.set_content(s.limitKnown ? "{\"length\":1200,\"size\":" + std::to_string(s.uploadLimit) + "}"
                                     : std::string("{\"length\":1200}"),
                        "application/json");
    } else if (method == "pages.isFan") {
        if (param(req, "page_id").empty()) {
            res.set_content(R"({"error_code":100,"error_msg":"Missing page_id"})", "application/json");
            return;
        }
        // Page fan status answers need a non-empty page_id; the answer is the bare JSON number set
        // through the control route.
        res.set_content(s.fan, "application/json");
    } else if (method == "stream.publish") {
        QJsonObject post;
        // Every request parameter except access_token and format is kept as a string, so the test
        // sees what the client sent.
        for (const auto& [k, v] : req.params) {
            if (k != "access_token" && k != "format") {
                post.insert(QString::fromStdString(k), QString::fromStdString(v));
            }
        }
        // A missing attachment reads as an empty string, which does not parse as an object. That
        // gives error 100, and the post is not stored.
        const QJsonDocument attachment =
            QJsonDocument::fromJson(post.value("attachment").toString().toUtf8());
        if (!attachment.isObject()) {
            res.set_content(R"({"error_code":100,"error_msg":"Invalid attachment"})", "application/json");
            return;
        }
        s.posts.append(post);
        // The id comes from the count after appending, so the first post is "post1".
        res.set_content("{\"post_id\":\"post" + std::to_string(s.posts.size()) + "\"}", "application/json");
    } else {
        res.set_content(R"({"error_code":3,"error_msg":"Unknown method"})", "application/json");
    }
}

void graphUpload(const std::string& path, const httplib::Request& req, httplib::Response& res)
{
    if (!tokenValid(req)) {
        res.status = 400;
        res.set_content(
            R"({"error":{"code":102,"message":"Session key invalid or no longer valid","type":"OAuthException"}})",
            "application/json");
        return;
    }
    Upload upload;
    upload.path = path;
    // Only multipart parts are read here; plain query or form fields other than those in parts are
    // not recorded.
    for (const auto& [name, part] : req.files) {
        if (!part.filename.empty()) {
            upload.name = name;
            upload.filename = part.filename;
            upload.contentType = part.content_type;
            upload.bytes = part.content;
        } else if (name != "access_token") {
            upload.fields.insert(QString::fromStdString(name), QString::fromStdString(part.content));
        }
    }
    // A file part with zero bytes is treated like no file and gets error 352.
    if (upload.bytes.empty()) {
        res.status = 400;
        res.set_content(R"({"error":{"code":352,"message":"No file was uploaded","type":"Exception"}})",
                        "application/json");
        return;
    }
    SocialState& s = state();
    std::scoped_lock lock(s.mutex);
    s.uploads.push_back(std::move(upload));
    // The id is 100000 plus the new count, so the first upload answers "100001". Index n in
    // /__ctl/social/upload is that count minus one.
    res.set_content("{\"id\":\"" + std::to_string(100000 + s.uploads.size()) + "\"}", "application/json");
}

void control(const httplib::Request& req, httplib::Response& res)
{
    SocialState& s = state();
    std::scoped_lock lock(s.mutex);
    if (req.path == "/__ctl/social") {
        // Reset runs first, so later parameters in the same request still apply: "reset=1&fan=1"
        // leaves fan at "1". issued is not reset.
        if (req.has_param("reset")) {
            s.tokens.clear();
            s.uploads.clear();
            s.posts = {};
            s.uploadLimit = 1LL << 30;
            s.limitKnown = true;
            s.fan = "0";
            s.expiresIn = 3600;
        }
        if (req.has_param("upload_limit")) {
            const std::string v = req.get_param_value("upload_limit");
            s.limitKnown = v != "none";
            // atoll turns a non-numeric value into 0, which answers "size":0 rather than omitting
            // it.
            s.uploadLimit = s.limitKnown ? std::atoll(v.c_str()) : 0;
        }
        if (req.has_param("fan")) {
            s.fan = req.get_param_value("fan") == "1" ? "1" : "0";
        }
        if (req.has_param("expires_in")) {
            // Only tokens granted later carry the new lifetime; nothing here enforces expiry, and
            // tokens stay valid until revoke or reset.
            s.expiresIn = std::atoll(req.get_param_value("expires_in").c_str());
        }
        // Revoke forgets tokens only; uploads and posts stay for inspection.
        if (req.has_param("revoke")) {
            s.tokens.clear();
        }
        res.set_content("ok", "text/plain");
    } else if (req.path == "/__ctl/social/uploads") {
        QJsonArray list;
        for (const Upload& u : s.uploads) {
            // Only the size and a hex SHA-1 of the bytes are listed; the bytes themselves come
            // from /__ctl/social/upload.
            QJsonObject o{
                {"path", QString::fromStdString(u.path)},
                {"name", QString::fromStdString(u.name)},
                {"filename", QString::fromStdString(u.filename)},
                {"contentType", QString::fromStdString(u.contentType)},
                {"size", qint64(u.bytes.size())},
                {"sha1", QString::fromLatin1(QCryptographicHash::hash(QByteArray::fromStdString(u.bytes),
                                                                      QCryptographicHash::Sha1)
                                                 .toHex())},
                {"fields", u.fields}};
            list.append(o);
        }
        res.set_content(QJsonDocument(list).toJson(QJsonDocument::Compact).toStdString(), "application/json");
    } else if (req.path == "/__ctl/social/upload") {
        // A missing or non-numeric n reads as 0. A negative n wraps to a huge size_t and gets 404
        // like any index past the end.
        const std::size_t n = std::size_t(std::atoll(param(req, "n").c_str()));
        if (n >= s.uploads.size()) {
            res.status = 404;
            return;
        }
        res.set_content(s.uploads[n].bytes, "application/octet-stream");
    } else if (req.path == "/__ctl/social/posts") {
        res.set_content(QJsonDocument(s.posts).toJson(QJsonDocument::Compact).toStdString(),
                        "application/json");
    } else {
        res.status = 404;
    }
}

// Returning false hands paths outside this group to the other route groups. Anything starting with
// "/__ctl/social", even "/__ctl/socialx", is claimed here and control answers 404 for unknown
// ones.
bool answerSocialRoute(const httplib::Request& req, httplib::Response& res, const RouteContext&)
{
    const std::string& path = req.path;
    if (path.rfind("/__ctl/social", 0) == 0) {
        control(req, res);
        return true;
    }
    if (path.rfind(kPrefix, 0) != 0) {
        return false;
    }
    const std::string rest = path.substr(kPrefix.size());
    if (req.method == "GET" && rest == "dialog/oauth") {
        loginPage(req, res);
    } else if (req.method == "GET" && rest == "dialog/oauth/grant") {
        loginAnswer(req, res, true);
    } else if (req.method == "GET" && rest == "dialog/oauth/refuse") {
        loginAnswer(req, res, false);
    } else if (req.method == "POST" && rest.rfind("method/", 0) == 0) {
        // substr(7) drops "method/".
        restCall(rest.substr(7), req, res);
    } else if (req.method == "POST" && (rest == "graph/me/videos" || rest == "graph/me/photos")) {
        // substr(6) drops "graph/", leaving "me/videos" or "me/photos".
        graphUpload(rest.substr(6), req, res);
    } else {
        res.status = 404;
        res.set_content(R"({"error":{"code":803,"message":"Unknown path"}})", "application/json");
    }
    return true;
}

// The constant exists so that registration with RouteGroups runs during static initialisation; its
// value is not read here.
const bool registered = RouteGroups::add(&answerSocialRoute);

} // namespace
