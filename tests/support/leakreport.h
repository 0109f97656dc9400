#pragma once

// Which leaks of a LeakSanitizer report are ours. The sanitizer tree's programs judge their own
// report at exit with this (leakrule.cpp), so one rule holds for every test, every program a test
// starts and every step of scripts/test.
//
// Only direct leaks are judged: an indirect one is reachable from a direct one and goes with it.
// A direct leak is ours when, walking its stack from the allocation, a frame of our program is
// reached before the walk has crossed two outside libraries: we allocated it, or we called the
// library that did (a handle, a frame, an object of a library's own factory, never released). A
// block that one library allocates inside another library's call is that library's own doing,
// and what a library allocates while the dynamic loader initialises it is its start-up, whoever
// asked for it to be loaded: our code is linked into the program and is never initialised that
// way. Every other direct leak is an outside library's, named by its first module and never
// allowed to fail a run.
//
// Only the standard library here: the judge runs at the very end of a process.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace leakcheck {

struct LeakVerdict
{
    int ours = 0;
    int outside = 0;
    long long outsideBytes = 0;
    // The first module of each outside leak's stack below the allocator, without repeats.
    std::vector<std::string> outsideModules;
};

// The module a frame's code lies in: its file path, or empty when the frame does not say or is
// the sanitizer's runtime.
using ModuleOfFrame = std::function<std::string(std::string_view frame)>;

namespace detail {

inline bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

inline std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

inline std::string baseName(std::string_view path)
{
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

inline bool isLoader(std::string_view module)
{
    const std::string name = baseName(module);
    return startsWith(name, "ld-linux") || startsWith(name, "ld-2.") || startsWith(name, "ld.so");
}

inline long long bytesOf(std::string_view header)
{
    // "Direct leak of 120 byte(s) in 1 object(s) allocated from:"
    const auto of = header.find(" of ");
    long long bytes = 0;
    if (of == std::string_view::npos)
        return 0;
    for (char c : header.substr(of + 4)) {
        if (c < '0' || c > '9')
            break;
        bytes = bytes * 10 + (c - '0');
    }
    return bytes;
}

} // namespace detail

// The module an unsymbolized frame names: "#3 0x7f12 in f (/lib/libx.so.1+0x1234)"; empty for
// a frame of the sanitizer's runtime, a call passing through it.
inline std::string moduleNamedInFrame(std::string_view frame)
{
    for (std::string_view runtime : {"__interceptor_", "compiler-rt/", "sanitizer_common", "libsanitizer/"}) {
        if (frame.find(runtime) != std::string_view::npos)
            return {};
    }
    const auto open = frame.rfind('(');
    if (open == std::string_view::npos)
        return {};
    std::string_view inner = frame.substr(open + 1);
    inner = inner.substr(0, inner.find_first_of("+)"));
    return !inner.empty() && inner.front() == '/' ? std::string(inner) : std::string();
}

// `ourModule` is the program's own file; `moduleOf` finds the module of a frame.
inline LeakVerdict judgeLeakReport(std::string_view report, std::string_view ourModule,
                                   const ModuleOfFrame& moduleOf = moduleNamedInFrame)
{
    struct Leak
    {
        long long bytes = 0;
        std::vector<std::string_view> frames;
    };
    std::vector<Leak> leaks;
    bool direct = false;
    size_t at = 0;
    while (at < report.size()) {
        size_t end = report.find('\n', at);
        if (end == std::string_view::npos)
            end = report.size();
        const std::string_view line = detail::trimmed(report.substr(at, end - at));
        at = end + 1;
        if (detail::startsWith(line, "Direct leak of")) {
            direct = true;
            leaks.push_back({detail::bytesOf(line), {}});
        } else if (detail::startsWith(line, "Indirect leak of")) {
            direct = false;
        } else if (direct && detail::startsWith(line, "#")) {
            leaks.back().frames.push_back(line);
        }
    }

    LeakVerdict verdict;
    for (const Leak& leak : leaks) {
        bool ours = false;
        std::vector<std::string> crossed;
        // Frame #0 is the allocator the sanitizer put into the program: in our module, nobody's code.
        for (size_t i = 1; i < leak.frames.size() && !ours; ++i) {
            const std::string module = moduleOf(leak.frames[i]);
            if (module.empty())
                continue;
            if (module == ourModule) {
                ours = crossed.size() < 2;
                break;
            }
            if (detail::isLoader(module))
                break;
            if (crossed.empty() || crossed.back() != module)
                crossed.push_back(module);
            if (crossed.size() >= 2)
                break;
        }
        if (ours) {
            ++verdict.ours;
            continue;
        }
        ++verdict.outside;
        verdict.outsideBytes += leak.bytes;
        const std::string name =
            crossed.empty() ? std::string("an unknown module") : detail::baseName(crossed.front());
        bool known = false;
        for (const std::string& module : verdict.outsideModules)
            known = known || module == name;
        if (!known)
            verdict.outsideModules.push_back(name);
    }
    return verdict;
}

} // namespace leakcheck
