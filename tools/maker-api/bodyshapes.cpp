#include "bodyshapes.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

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

void endlessBody(httplib::Response& res, const std::string& contentType, bool closeDelimited,
                 std::function<void(std::size_t)> sent)
{
    auto chunk = std::make_shared<std::string>(64 * 1024, 'x');
    res.body.clear();
    // Runs until the client goes away: the write fails, and so does the provider.
    auto provider = [chunk, sent = std::move(sent)](std::size_t, httplib::DataSink& sink) {
        if (!sink.is_writable() || !sink.write(chunk->data(), chunk->size()))
            return false;
        if (sent)
            sent(chunk->size());
        return true;
    };
    if (closeDelimited) {
        res.set_content_provider(contentType.c_str(), std::move(provider));
    } else {
        res.set_chunked_content_provider(contentType.c_str(), std::move(provider));
    }
}

void stalledBody(httplib::Response& res, std::string body, std::size_t after, const std::string& contentType)
{
    auto content = std::make_shared<std::string>(std::move(body));
    const std::size_t length = content->size();
    res.body.clear();
    // A Range is served by the server library, which starts the provider at its offset: the bytes
    // sent are counted from wherever the answer starts.
    auto first = std::make_shared<std::optional<std::size_t>>();
    res.set_content_provider(
        length, contentType.c_str(),
        [content, after, first](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            if (!*first) {
                *first = offset;
            }
            const std::size_t keep = std::min(content->size(), **first + after);
            if (offset < keep) {
                return sink.write(content->data() + offset, keep - offset);
            }
            // Held, sending nothing, until the client hangs up.
            const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(3);
            while (sink.is_writable() && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            return false;
        });
}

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
    if (rule.endless || rule.endlessUntilClose) {
        endlessBody(res, type, rule.endlessUntilClose,
                    [&script](std::size_t bytes) { script.addEndlessBytes(bytes); });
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
    if (rule.stallAfter) {
        stalledBody(res, res.body, *rule.stallAfter, type);
    }
}

std::string acceptEncodingOf(const httplib::Request& req)
{
    return req.has_header("Accept-Encoding") ? req.get_header_value("Accept-Encoding") : "(none)";
}
