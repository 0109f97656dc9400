#pragma once

#include "routescript.h"

#include <httplib.h>

#include <string>

// The shapes of an answer body that a test can ask for with a rule: compressed ("encoding=gzip"
// or "encoding=deflate", sent with its Content-Encoding), never ending ("endless=1": a chunked
// answer that runs until the client hangs up; "endless=close": the same with neither chunks nor a
// length, a body that the closing of the connection would end), or longer in its header than in fact
// ("announce_length=N": Content-Length N, the body, then the connection drops).
// Endless bodies count what they send in `script`.
void shapeBody(const RouteScript::Rule& rule, httplib::Response& res, RouteScript& script);

// The request's Accept-Encoding as sent, "(none)" when the header is absent: a test must tell an
// absent header from an empty one.
std::string acceptEncodingOf(const httplib::Request& req);
