// The TV's video-ad list and the clip archives it names, with ways to misbehave per test.

#include "bodyshapes.h"
#include "rangeheader.h"
#include "routegroups.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <zip.h>
#include <zlib.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kListPath = "/rest/Chumline/v1/videoads/";
const std::string kImpressionPath = "/rest/Chumline/v1/videoads/impression";
const std::string kArchivePrefix = "/vadzip/";

// --- archives --------------------------------------------------------------------------------

struct ZipEntry
{
    std::string name;
    std::string data;
    bool symlink = false;
    // Raw deflate data written as it is, with the sizes and checksum to declare for it.
    bool raw = false;
    unsigned long declaredSize = 0;
    unsigned long crc = 0;
};

// An archive written with minizip into a temporary file and read back; empty on failure.
std::string zipBytes(const std::vector<ZipEntry>& entries)
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        return {};
    }
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("a.zip")));
    zipFile zf = zipOpen64(path.constData(), APPEND_STATUS_CREATE);
    if (!zf) {
        return {};
    }
    bool ok = true;
    for (const ZipEntry& e : entries) {
        zip_fileinfo info{};
        info.external_fa = static_cast<uLong>(e.symlink ? (S_IFLNK | 0777) : (S_IFREG | 0644)) << 16;
        ok =
            ok && zipOpenNewFileInZip4_64(zf, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                          e.raw ? Z_DEFLATED : 0, 0, e.raw ? 1 : 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                          Z_DEFAULT_STRATEGY, nullptr, 0, (3 << 8) | 20, 0, 0) == ZIP_OK;
        ok = ok && (e.data.empty() ||
                    zipWriteInFileInZip(zf, e.data.data(), static_cast<unsigned>(e.data.size())) == ZIP_OK);
        ok =
            ok && (e.raw ? zipCloseFileInZipRaw(zf, e.declaredSize, e.crc) : zipCloseFileInZip(zf)) == ZIP_OK;
    }
    ok = zipClose(zf, nullptr) == ZIP_OK && ok;
    QFile file(QString::fromLocal8Bit(path));
    if (!ok || !file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll().toStdString();
}

// Raw deflate data that inflates to `total` zero bytes, made of one compressed block of a
// mebibyte of zeros repeated (each ends in a full flush, so every repeat inflates alike), and
// the checksum of the whole.
void zeroBomb(unsigned long total, std::string& data, unsigned long& crc)
{
    const std::size_t chunk = 1024 * 1024;
    const std::string zeros(chunk, '\0');
    z_stream s{};
    deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    std::string block(deflateBound(&s, chunk) + 64, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    s.avail_in = static_cast<uInt>(chunk);
    s.next_out = reinterpret_cast<Bytef*>(block.data());
    s.avail_out = static_cast<uInt>(block.size());
    deflate(&s, Z_FULL_FLUSH);
    block.resize(block.size() - s.avail_out);
    deflateEnd(&s);
    const unsigned long chunkCrc =
        crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(chunk));
    data.clear();
    crc = 0;
    for (unsigned long done = 0; done < total; done += chunk) {
        data += block;
        crc = crc32_combine(crc, chunkCrc, static_cast<z_off_t>(chunk));
    }
    // The final, empty block.
    data += std::string("\x03\x00", 2);
}

// Harmless frames, so that an extraction that failed to refuse the archive would show.
std::vector<ZipEntry> goodFrames()
{
    return {{"f1.jpg", "frame one"}, {"f2.jpg", "frame two"}};
}

// The hostile archives, by kind; empty for a kind that is not known.
std::string hostileArchive(const std::string& kind)
{
    std::vector<ZipEntry> entries = goodFrames();
    if (kind == "dotdot") {
        entries.push_back({"../x.jpg", "escaped"});
    } else if (kind == "nested") {
        entries.push_back({"a/../../x.jpg", "escaped"});
    } else if (kind == "absolute") {
        entries.push_back({"/tmp/vellumcast-vad-absolute.jpg", "escaped"});
    } else if (kind == "backslash") {
        entries.push_back({"..\\x.jpg", "escaped"});
    } else if (kind == "dot") {
        entries.push_back({".", "folder"});
    } else if (kind == "empty") {
        entries.push_back({"", "nameless"});
    } else if (kind == "marker") {
        entries.push_back({"vad_e", "marker"});
    } else if (kind == "collision") {
        // A folder needed where a frame was just written.
        entries.push_back({"f1.jpg/x.jpg", "nested"});
    } else if (kind == "longname") {
        // Longer than any file system takes for one name.
        entries.push_back({std::string(300, 'a') + ".jpg", "long"});
    } else if (kind == "markerfolder") {
        entries.push_back({"vad_d/x.jpg", "nested"});
    } else if (kind == "symlink") {
        ZipEntry link{"link.jpg", "../../x.jpg"};
        link.symlink = true;
        entries.push_back(link);
    } else if (kind == "many") {
        for (int i = 0; i < 100000; ++i) {
            entries.push_back({"m" + std::to_string(i) + ".jpg", "x"});
        }
    } else if (kind == "bomb" || kind == "hiddenbomb") {
        // 2 GiB of zeros; "hiddenbomb" declares a kilobyte of it.
        ZipEntry bomb{"bomb.jpg", {}};
        bomb.raw = true;
        zeroBomb(2048ul * 1024 * 1024, bomb.data, bomb.crc);
        bomb.declaredSize = kind == "bomb" ? 2048ul * 1024 * 1024 : 1024;
        entries.push_back(bomb);
    } else {
        return {};
    }
    return zipBytes(entries);
}

// --- state -----------------------------------------------------------------------------------

struct VideoAdState
{
    std::mutex mutex;
    // The listed clips: "puzzle", "garden" (packed at build time), "hostile_<kind>", or any other
    // word (an archive that is not there).
    std::vector<std::string> list{"puzzle", "garden"};
    // Archive base name -> body bytes after which its next answer breaks off.
    std::map<std::string, std::size_t> cuts;
    // Archive base names served with damaged data.
    std::set<std::string> corrupt;
    // Archive base names answered with a body that never ends: chunked, or close-delimited.
    std::set<std::string> endless;
    std::set<std::string> endlessClose;
    // Archive base name -> body bytes after which its answers stall, the connection held open.
    std::map<std::string, std::size_t> stalls;
    // Entries listed after the words, each for an archive that is not there.
    std::size_t extra = 0;
    // One line per archive request: "<name> <Range or -> <status>".
    std::vector<std::string> log;
    std::map<std::string, std::string> hostileCache;
    int impressions = 0;
};

VideoAdState& state()
{
    static VideoAdState s;
    return s;
}

std::vector<std::string> splitWords(const std::string& text)
{
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string word;
    while (std::getline(in, word, ',')) {
        if (!word.empty()) {
            out.push_back(word);
        }
    }
    return out;
}

bool plainName(const std::string& s)
{
    return !s.empty() && s.size() < 80 && std::all_of(s.begin(), s.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '-';
    });
}

// "_404", "_334" or "_167" from the list request's width.
std::string sizeSuffix(const httplib::Request& req)
{
    const std::string w = req.has_param("w") ? req.get_param_value("w") : std::string();
    if (w == "334" || w == "167") {
        return "_" + w;
    }
    return "_404";
}

std::string listJson(const httplib::Request& req, const std::string& host)
{
    std::vector<std::string> list;
    {
        std::scoped_lock lock(state().mutex);
        list = state().list;
        for (std::size_t i = 0; i < state().extra; ++i) {
            list.push_back("extra" + std::to_string(i));
        }
    }
    const std::string suffix = sizeSuffix(req);
    std::string json = "{\"ads\":[";
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string& word = list[i];
        const bool hostile = word.rfind("hostile_", 0) == 0;
        const std::string name = hostile ? word : "news_" + word + suffix;
        json += i ? "," : "";
        json += "{\"impressionCallbackURL\":\"http://" + host + kImpressionPath + "?ad=" + name +
                "\",\"advertisedAppId\":\"ksx" + word + "tv\",\"ad\":[{\"actionURL\":\"http://" + host +
                "/store/" + word + "\",\"imageURL\":\"http://" + host + kArchivePrefix + name + ".zip\"}]}";
    }
    return json + "]}";
}

// The archive's bytes, or nothing when there is none of that name.
std::optional<std::string> archiveBytes(const std::string& name)
{
    if (name.rfind("hostile_", 0) == 0) {
        std::scoped_lock lock(state().mutex);
        auto& cache = state().hostileCache;
        auto it = cache.find(name);
        if (it == cache.end()) {
            it = cache.emplace(name, hostileArchive(name.substr(8))).first;
        }
        return it->second.empty() ? std::nullopt : std::optional<std::string>(it->second);
    }
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    QFile file(
        QFileInfo(exe).dir().filePath(QStringLiteral("media/vads/%1.zip").arg(QString::fromStdString(name))));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll().toStdString();
}

void serveArchive(const httplib::Request& req, httplib::Response& res, const std::string& name)
{
    const std::string range = req.has_header("Range") ? req.get_header_value("Range") : "-";
    auto logged = [&](int status) {
        std::scoped_lock lock(state().mutex);
        state().log.push_back(name + " " + range + " " + std::to_string(status));
    };
    bool endless = false;
    bool closeDelimited = false;
    {
        std::scoped_lock lock(state().mutex);
        endless = state().endless.count(name) > 0;
        closeDelimited = state().endlessClose.count(name) > 0;
    }
    if (endless || closeDelimited) {
        // Any name, listed archive or not: the body never ends.
        res.status = 200;
        endlessBody(res, "application/zip", closeDelimited);
        logged(200);
        return;
    }
    std::optional<std::string> bytes = archiveBytes(name);
    if (!bytes) {
        res.status = 404;
        res.set_content("not found", "text/plain");
        logged(404);
        return;
    }
    std::size_t cutAfter = 0;
    bool cut = false;
    std::optional<std::size_t> stallAfter;
    {
        std::scoped_lock lock(state().mutex);
        if (auto it = state().stalls.find(name); it != state().stalls.end()) {
            stallAfter = it->second;
        }
        if (state().corrupt.count(name) && bytes->size() > 200) {
            // Damaged in the middle of the data: the archive still opens, a checksum fails.
            for (std::size_t i = bytes->size() / 2; i < bytes->size() / 2 + 16; ++i) {
                (*bytes)[i] = static_cast<char>((*bytes)[i] ^ 0x5A);
            }
        }
        if (auto it = state().cuts.find(name); it != state().cuts.end()) {
            cut = true;
            cutAfter = it->second;
            state().cuts.erase(it);
        }
    }
    const long long start = rangeStart(req);
    if (start > 0 && static_cast<std::size_t>(start) >= bytes->size()) {
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(bytes->size()));
        logged(416);
        return;
    }
    if (stallAfter) {
        stalledBody(res, std::move(*bytes), *stallAfter, "application/zip");
        logged(start >= 0 ? 206 : 200);
        return;
    }
    if (cut) {
        // The whole length announced, the first bytes sent, then the connection dropped.
        auto body = std::make_shared<std::string>(std::move(*bytes));
        const std::size_t from = start > 0 ? static_cast<std::size_t>(start) : 0;
        const std::size_t keep = std::min(body->size(), from + cutAfter);
        res.set_content_provider(body->size(), "application/zip",
                                 [body, keep](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     if (offset < keep) {
                                         sink.write(body->data() + offset, keep - offset);
                                     }
                                     return false;
                                 });
        logged(start >= 0 ? 206 : 200);
        return;
    }
    // A "bytes=N-" request is answered with 206 and the rest by the server's own Range handling.
    res.set_content(*bytes, "application/zip");
    logged(start >= 0 ? 206 : 200);
}

// /__ctl/videoads?list=a,b,c&extra=N&cut=NAME&cut_after=N&corrupt=NAME&endless=NAME&endless_close=NAME
//     &stall=NAME&stall_after=N&heal=NAME
// /__ctl/videoads/log: the archive requests, one line each.
// /__ctl/videoads/impressions: how many impressions were reported.
bool control(const httplib::Request& req, httplib::Response& res)
{
    VideoAdState& s = state();
    std::scoped_lock lock(s.mutex);
    if (req.path == "/__ctl/videoads/log") {
        std::string text;
        for (const std::string& line : s.log) {
            text += line + "\n";
        }
        res.set_content(text, "text/plain");
        return true;
    }
    if (req.path == "/__ctl/videoads/impressions") {
        res.set_content(std::to_string(s.impressions), "text/plain");
        return true;
    }
    if (req.path != "/__ctl/videoads") {
        return false;
    }
    if (req.has_param("list")) {
        s.list = splitWords(req.get_param_value("list"));
    }
    if (req.has_param("cut") && plainName(req.get_param_value("cut"))) {
        s.cuts[req.get_param_value("cut")] = static_cast<std::size_t>(
            std::atoll(req.has_param("cut_after") ? req.get_param_value("cut_after").c_str() : "0"));
    }
    if (req.has_param("corrupt") && plainName(req.get_param_value("corrupt"))) {
        s.corrupt.insert(req.get_param_value("corrupt"));
    }
    if (req.has_param("heal")) {
        s.corrupt.erase(req.get_param_value("heal"));
        s.endless.erase(req.get_param_value("heal"));
        s.endlessClose.erase(req.get_param_value("heal"));
        s.stalls.erase(req.get_param_value("heal"));
    }
    if (req.has_param("extra")) {
        s.extra = std::min<std::size_t>(
            static_cast<std::size_t>(std::atoll(req.get_param_value("extra").c_str())), 100000);
    }
    if (req.has_param("endless") && plainName(req.get_param_value("endless"))) {
        s.endless.insert(req.get_param_value("endless"));
    }
    if (req.has_param("endless_close") && plainName(req.get_param_value("endless_close"))) {
        s.endlessClose.insert(req.get_param_value("endless_close"));
    }
    if (req.has_param("stall") && plainName(req.get_param_value("stall"))) {
        s.stalls[req.get_param_value("stall")] = static_cast<std::size_t>(
            std::atoll(req.has_param("stall_after") ? req.get_param_value("stall_after").c_str() : "0"));
    }
    res.set_content("ok", "text/plain");
    return true;
}

bool answerVideoAdListRoute(const httplib::Request& req, httplib::Response& res, const RouteContext& context)
{
    if (req.path.rfind("/__ctl/videoads", 0) == 0) {
        return control(req, res);
    }
    if (req.path == kListPath) {
        res.set_content(listJson(req, context.primaryAuthority), "application/json");
        return true;
    }
    if (req.path == kImpressionPath) {
        {
            std::scoped_lock lock(state().mutex);
            ++state().impressions;
        }
        res.set_content("{\"result\":\"ok\"}", "application/json");
        return true;
    }
    if (req.path.rfind(kArchivePrefix, 0) == 0) {
        const std::string file = req.path.substr(kArchivePrefix.size());
        const std::string ext = ".zip";
        const std::string name =
            file.size() > ext.size() ? file.substr(0, file.size() - ext.size()) : std::string();
        if (file.size() <= ext.size() || file.compare(file.size() - ext.size(), ext.size(), ext) != 0 ||
            !plainName(name)) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return true;
        }
        serveArchive(req, res, name);
        return true;
    }
    return false;
}

const bool registered = RouteGroups::add(&answerVideoAdListRoute);

} // namespace
