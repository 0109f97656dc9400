#include "makerapiserver.h"

#include "bodyshapes.h"
#include "routegroups.h"

#include <QBuffer>
#include <QByteArray>
#include <QCryptographicHash>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QString>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

const char* const kSampleGrid =
#include "samplegrid.inc"
    ;

const std::string kSampleAuthority = "127.0.0.1:18080";

std::string gridDocument(const std::string& primaryAuthority)
{
    std::string doc = kSampleGrid;
    for (std::size_t at = doc.find(kSampleAuthority); at != std::string::npos;
         at = doc.find(kSampleAuthority, at + primaryAuthority.size()))
        doc.replace(at, kSampleAuthority.size(), primaryAuthority);
    return doc;
}

// A picture drawn for the stand-in with the program's art (the grid button), found by its file
// name in the bundle beside the server; empty when there is none.
std::string drawnPicture(const std::string& path)
{
    std::error_code ec;
    // The bundle is looked up beside the running executable, as resolved from the Linux /proc
    // link; any error gives an empty answer.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    const auto name = std::filesystem::path(path).filename();
    // Only the last path component is used, and one containing ".." is refused, so the lookup
    // stays inside the bundle folder.
    if (ec || name.empty() || name.string().find("..") != std::string::npos) {
        return {};
    }
    const auto file = exe.parent_path() / "bundle" / "StandIn" / name;
    // A file over 1 MiB, or one that is not a regular file, also gives an empty answer.
    if (!std::filesystem::is_regular_file(file, ec) || std::filesystem::file_size(file, ec) > (1 << 20)) {
        return {};
    }
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A picture for an image address: drawn for the stand-in where the bundle has one, otherwise
// its size from the "_NN" before the extension (the icons' "_57"/"_114", the buttons'
// "_60"/"_120") and its colours from the name.
std::string pictureFor(const std::string& path)
{
    if (std::string drawn = drawnPicture(path); !drawn.empty()) {
        return drawn;
    }
    const QString name = QString::fromStdString(path);
    // For "/img/icon_114.png" the pattern captures 114, so the picture is 114 by 114. A size
    // outside 8 to 512 is clamped (a "_05" suffix gives 8), and a name without the suffix gives
    // 64.
    static const QRegularExpression sizePattern(QStringLiteral("_(\\d{2,3})\\.\\w+$"));
    const auto match = sizePattern.match(name);
    const int size = match.hasMatch() ? std::clamp(match.captured(1).toInt(), 8, 512) : 64;
    // The colour comes from the first three bytes of the name's MD5, so the same address always
    // gets the same picture.
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5);
    const QColor base(static_cast<unsigned char>(digest[0]), static_cast<unsigned char>(digest[1]),
                      static_cast<unsigned char>(digest[2]));
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(base);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(base.lighter(160));
    painter.drawEllipse(QRectF(size * 0.2, size * 0.2, size * 0.6, size * 0.6));
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toStdString();
}

bool isGridPath(const std::string& path)
{
    return path == "/rest/Chumline/v2/iPhone/" || path == "/rest/Chumline/v2/iPad/";
}

std::string paramOr(const httplib::Request& req, const char* key, const std::string& fallback = {})
{
    return req.has_param(key) ? req.get_param_value(key) : fallback;
}

// Escapes quotes, backslashes and control characters for a JSON string. Bytes of 0x80 and above
// pass through unchanged, so UTF-8 text stays as it is.
std::string escapeJson(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += c;
            }
        }
    }
    return out;
}

} // namespace

MakerApiServer::MakerApiServer(std::string name, Shared& shared) : m_name(std::move(name)), m_shared(shared)
{
    // Slow scripted answers must not starve the others: one thread per connection the program
    // may hold open, with room to spare.
    m_server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    // A client that holds its answer back (a full read-ahead nobody reads yet) is waited for a
    // minute, as a server's blocked send would be: the library's own 5 s dropped such a client
    // whenever a busy machine made a test hold it that long, and the test, reading then, found
    // the answer gone.
    m_server.set_write_timeout(60, 0);
    // The pattern ".*" matches any path, so every GET, POST, PUT or DELETE reaches handle, which
    // chooses the answer and any 404 itself.
    const auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
    m_server.Get(".*", handler);
    m_server.Post(".*", handler);
    m_server.Put(".*", handler);
    m_server.Delete(".*", handler);
    // The logger runs after each answer. Control requests are left out, so the log shows only the
    // program's own traffic.
    m_server.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        if (req.path.rfind("/__ctl/", 0) != 0)
            writeLog(req, res.status);
    });
}

// With port 0 the library picks a free port and returns it (for example 40123). Otherwise the
// given port comes back on success and -1 on failure.
int MakerApiServer::bind(const std::string& host, int port)
{
    if (port == 0)
        return m_server.bind_to_any_port(host);
    return m_server.bind_to_port(host, port) ? port : -1;
}

void MakerApiServer::run()
{
    m_server.listen_after_bind();
}

void MakerApiServer::stop()
{
    m_server.stop();
}

void MakerApiServer::writeLog(const httplib::Request& req, int status)
{
    // Both servers' threads and main's shutdown share the file, hence the lock. Once main has
    // closed the file the pointer is null, and later requests log nothing.
    std::scoped_lock lock(m_shared.logMutex);
    if (!m_shared.log)
        return;
    // One line per request, such as "GET /img/icon_57.png?x=1 200 primary". It is flushed at once
    // so a test reading the file mid-run sees whole lines.
    std::fprintf(m_shared.log, "%s %s %d %s\n", req.method.c_str(), req.target.c_str(), status,
                 m_name.c_str());
    std::fflush(m_shared.log);
}

void MakerApiServer::handle(const httplib::Request& req, httplib::Response& res)
{
    // Control requests are answered first and are never observed, recorded or counted toward
    // concurrency, so a test's own checks do not disturb what it measures.
    if (req.path.rfind("/__ctl/", 0) == 0) {
        handleControl(req, res);
        return;
    }
    RouteGroups::observe(req);
    // enter and leave bracket the handler, any delay included, so maxConcurrent counts requests
    // being prepared at once. Bodies from content providers are sent after this method returns and
    // are not counted.
    m_script.enter();
    m_script.record({req.method, req.path,
                     req.target.substr(std::min(req.target.size(), req.target.find('?') + 1)), req.body,
                     req.get_header_value("User-Agent"), req.get_header_value("Content-Type"),
                     req.get_header_value("Accept"), acceptEncodingOf(req)});
    // The rule is copied once, so a setRule or reset during the delay does not change how this
    // request is answered.
    const auto rule = m_script.ruleFor(req.path);
    if (rule && rule->delayMs > 0)
        m_script.delay(rule->delayMs);

    // A redirect takes precedence over a forced status, which takes precedence over a forced body.
    // With none of these, even when a rule exists (for an encoding or a cut-off, say), the
    // built-in answer is served.
    if (rule && rule->redirect) {
        res.status = rule->status.value_or(302);
        res.set_header("Location", *rule->redirect);
        // Streamed, with its length by hand: the server's own Range handling would answer a
        // request with a Range (a resuming download) 416 in place of the redirect.
        auto body = std::make_shared<std::string>(rule->body.value_or("moved"));
        res.set_header("Content-Length", std::to_string(body->size()));
        res.set_content_provider(rule->contentType.c_str(),
                                 [body](std::size_t offset, httplib::DataSink& sink) {
                                     // The first call, at offset 0, writes the whole body; the
                                     // call at its end closes the stream.
                                     if (offset < body->size())
                                         sink.write(body->data() + offset, body->size() - offset);
                                     else
                                         sink.done();
                                     return true;
                                 });
    } else if (rule && rule->status) {
        res.status = *rule->status;
        res.set_content(rule->body.value_or(""), rule->contentType.c_str());
    } else if (rule && rule->body) {
        res.status = 200;
        res.set_content(*rule->body, rule->contentType.c_str());
    } else {
        serve(req, res);
    }

    // Shaping applies to whichever answer was chosen above, serve's included.
    if (rule)
        shapeBody(*rule, res, m_script);
    if (rule && rule->cutAfter) {
        // Announces the whole length, sends only the first bytes, then drops the connection.
        auto content = std::make_shared<std::string>(res.body);
        // With a body of 1000 bytes and cutAfter 100, the client is told 1000 bytes and gets 100.
        // A cutAfter at or beyond the body's size writes all of it.
        const std::size_t keep = std::min(*rule->cutAfter, content->size());
        const std::string type = res.get_header_value("Content-Type");
        res.body.clear();
        res.set_content_provider(content->size(), type.c_str(),
                                 [content, keep](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     if (offset < keep)
                                         sink.write(content->data() + offset, keep - offset);
                                     // Returning false after the first call ends the answer, so
                                     // the connection drops short of the announced length.
                                     return false;
                                 });
    }
    m_script.leave();
}

void MakerApiServer::serve(const httplib::Request& req, httplib::Response& res)
{
    const std::string& path = req.path;
    // Built-in paths are checked first, so a route group cannot answer these. Anything else goes
    // to the groups in order and then ends in a 404.
    if (isGridPath(path)) {
        res.set_content(gridDocument(m_shared.primaryAuthority), "application/json");
    } else if (path == "/rest/Chumline/v1/ping" || path == "/rest/Chumline/v1/testPing") {
        res.set_content("pong", "text/plain");
    } else if (path == "/rest/Chumline/v1/push/register/") {
        res.set_content("{\"result\":\"ok\"}", "application/json");
    } else if (path.rfind("/img/", 0) == 0 && path.size() > 4 &&
               path.compare(path.size() - 4, 4, ".png") == 0) {
        res.set_content(pictureFor(path), "image/png");
    } else if (path.rfind("/store/", 0) == 0) {
        res.set_content("<html><body>Store page</body></html>", "text/html");
    } else if (RouteGroups::serve(req, res, {m_name, m_shared.primaryAuthority})) {
        return;
    } else {
        res.status = 404;
        res.set_content("not found", "text/plain");
    }
}

void MakerApiServer::handleControl(const httplib::Request& req, httplib::Response& res)
{
    const std::string& path = req.path;
    if (path == "/__ctl/rule") {
        RouteScript::Rule rule;
        rule.path = paramOr(req, "path");
        if (rule.path.empty()) {
            res.status = 400;
            res.set_content("path missing", "text/plain");
            return;
        }
        // Numbers are read with atoi and atoll, so a non-numeric value counts as 0.
        rule.delayMs = std::atoi(paramOr(req, "delay_ms", "0").c_str());
        if (req.has_param("status"))
            rule.status = std::atoi(req.get_param_value("status").c_str());
        // An explicit body wins over body_size, which builds a body of that many "x" characters
        // (body_size=3 gives "xxx").
        if (req.has_param("body"))
            rule.body = req.get_param_value("body");
        else if (req.has_param("body_size"))
            rule.body = std::string(
                static_cast<std::size_t>(std::atoll(req.get_param_value("body_size").c_str())), 'x');
        rule.contentType = paramOr(req, "content_type", "text/plain");
        if (req.has_param("cut_after"))
            rule.cutAfter = static_cast<std::size_t>(std::atoll(req.get_param_value("cut_after").c_str()));
        rule.encoding = paramOr(req, "encoding");
        // "endless=1" and "endless=close" select the two endless forms; any other value selects
        // neither.
        rule.endless = paramOr(req, "endless") == "1";
        rule.endlessUntilClose = paramOr(req, "endless") == "close";
        if (req.has_param("announce_length"))
            rule.announceLength =
                static_cast<std::size_t>(std::atoll(req.get_param_value("announce_length").c_str()));
        if (req.has_param("stall_after"))
            rule.stallAfter =
                static_cast<std::size_t>(std::atoll(req.get_param_value("stall_after").c_str()));
        if (req.has_param("redirect"))
            rule.redirect = req.get_param_value("redirect");
        m_script.setRule(rule);
        res.set_content("ok", "text/plain");
    } else if (path == "/__ctl/reset") {
        m_script.reset();
        res.set_content("ok", "text/plain");
    } else if (path == "/__ctl/hits") {
        res.set_content(std::to_string(m_script.hits(paramOr(req, "path"))), "text/plain");
    } else if (path == "/__ctl/endless-bytes") {
        res.set_content(std::to_string(m_script.endlessBytes()), "text/plain");
    } else if (path == "/__ctl/concurrency") {
        res.set_content(std::to_string(m_script.maxConcurrent()), "text/plain");
    } else if (path == "/__ctl/requests") {
        std::string json = "[";
        bool first = true;
        // Records appear in the order they were taken, each field as a JSON string.
        for (const auto& r : m_script.records()) {
            json += first ? "" : ",";
            first = false;
            json += "{\"method\":\"" + escapeJson(r.method) + "\",\"path\":\"" + escapeJson(r.path) +
                    "\",\"query\":\"" + escapeJson(r.query) + "\",\"body\":\"" + escapeJson(r.body) +
                    "\",\"userAgent\":\"" + escapeJson(r.userAgent) + "\",\"contentType\":\"" +
                    escapeJson(r.contentType) + "\",\"accept\":\"" + escapeJson(r.accept) +
                    "\",\"acceptEncoding\":\"" + escapeJson(r.acceptEncoding) + "\"}";
        }
        json += "]";
        res.set_content(json, "application/json");
    } else if (RouteGroups::serve(req, res, {m_name, m_shared.primaryAuthority})) {
        return;
    } else {
        res.status = 404;
        res.set_content("unknown control", "text/plain");
    }
}
