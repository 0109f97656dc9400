#include "bodyshapes.h"

#include <zlib.h>

#include <memory>

namespace {
// The whole body compressed: gzip framing (windowBits 31) or the zlib framing that HTTP calls
// "deflate" (15).
std::string compress(const std::string& body, int windowBits)
{
    z_stream z = {};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return body;
    std::string out(deflateBound(&z, body.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    z.avail_in = static_cast<uInt>(body.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}
} // namespace

void shapeBody(const RouteScript::Rule& rule, httplib::Response& res, RouteScript& script)
{
    std::string type = res.has_header("Content-Type") ? res.get_header_value("Content-Type") : "text/plain";
    if (rule.encoding == "gzip" || rule.encoding == "deflate") {
        res.body = compress(res.body, rule.encoding == "gzip" ? 31 : 15);
        res.set_header("Content-Encoding", rule.encoding);
        // The server library compresses text answers of its own accord; a type it leaves alone
        // keeps the body to the one encoding the rule asked for.
        type = "application/octet-stream";
        res.headers.erase("Content-Type");
        res.set_header("Content-Type", type);
    }
    if (rule.endless) {
        auto chunk = std::make_shared<std::string>(64 * 1024, 'x');
        res.body.clear();
        res.set_chunked_content_provider(type.c_str(), [chunk, &script](std::size_t, httplib::DataSink& sink) {
            // Runs until the client goes away: the write fails, and so does the provider.
            const bool sent = sink.is_writable() && sink.write(chunk->data(), chunk->size());
            if (sent)
                script.addEndlessBytes(chunk->size());
            return sent;
        });
    } else if (rule.endlessUntilClose) {
        auto chunk = std::make_shared<std::string>(64 * 1024, 'x');
        res.body.clear();
        res.set_content_provider(type.c_str(), [chunk, &script](std::size_t, httplib::DataSink& sink) {
            const bool sent = sink.is_writable() && sink.write(chunk->data(), chunk->size());
            if (sent)
                script.addEndlessBytes(chunk->size());
            return sent;
        });
    } else if (rule.announceLength) {
        auto content = std::make_shared<std::string>(res.body);
        res.body.clear();
        res.set_content_provider(*rule.announceLength, type.c_str(),
                                 [content](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     if (offset < content->size())
                                         sink.write(content->data() + offset, content->size() - offset);
                                     return false;
                                 });
    }
}

std::string acceptEncodingOf(const httplib::Request& req)
{
    return req.has_header("Accept-Encoding") ? req.get_header_value("Accept-Encoding") : "(none)";
}
