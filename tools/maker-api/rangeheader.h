#pragma once

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <string>

// The N of a request's "Range: bytes=N-", or -1 without a usable one (the archive routes answer
// only this open-ended form, which is all a resuming download sends).
inline long long rangeStart(const httplib::Request& req)
{
    const std::string range = req.get_header_value("Range");
    const std::string head = "bytes=";
    if (range.rfind(head, 0) != 0 || range.size() > 40 || range.back() != '-') {
        return -1;
    }
    const std::string digits = range.substr(head.size(), range.size() - head.size() - 1);
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); })) {
        return -1;
    }
    return std::stoll(digits);
}
