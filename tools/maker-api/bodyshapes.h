#pragma once

#include "routescript.h"

#include <httplib.h>

#include <string>

// The shapes of an answer body that a test can ask for with a rule: compressed ("encoding=gzip"
// or "encoding=deflate", sent with its Content-Encoding), never ending ("endless=1": a chunked
// answer that runs until the client hangs up), or longer in its header than in fact
// ("announce_length=N": Content-Length N, the body, then the connection drops).
void shapeBody(const RouteScript::Rule& rule, httplib::Response& res);

// The request's Accept-Encoding as sent, "(none)" when the header is absent: a test must tell an
// absent header from an empty one.
std::string acceptEncodingOf(const httplib::Request& req);
