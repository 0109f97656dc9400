#pragma once

#include "routescript.h"

#include <httplib.h>

#include <functional>
#include <string>

// The shapes of an answer body that a test can ask for with a rule: compressed ("encoding=gzip"
// or "encoding=deflate", sent with its Content-Encoding), never ending ("endless=1": a chunked
// answer that runs until the client hangs up; "endless=close": the same with neither chunks nor a
// length, a body that the closing of the connection would end), or longer in its header than in fact
// ("announce_length=N": Content-Length N, the body, then the connection drops).
// Endless bodies count what they send in `script`.
void shapeBody(const RouteScript::Rule& rule, httplib::Response& res, RouteScript& script);

// An answer that never ends: chunked, or with neither length nor chunks (it ends with the
// connection, which only the client closes). `sent` hears of every piece handed to the client.
void endlessBody(httplib::Response& res, const std::string& contentType, bool closeDelimited,
                 std::function<void(std::size_t)> sent = {});

// The length of `body` announced, `after` bytes of it sent (from where a Range starts), then nothing while
// the client holds the connection (at most a few minutes).
void stalledBody(httplib::Response& res, std::string body, std::size_t after, const std::string& contentType);

// The request's Accept-Encoding as sent, "(none)" when the header is absent: a test must tell an
// absent header from an empty one.
std::string acceptEncodingOf(const httplib::Request& req);
