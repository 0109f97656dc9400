// Linked into every program of the sanitizer tree (the tests, the program, its tools): the leak
// check at exit, judged by one rule (leakreport.h). LeakSanitizer's own check at exit is turned
// off; this one runs in its place, at the same moment, and reports to the same place: a leak of
// ours prints the sanitizer's report and ends the process with the sanitizer's status, a leak
// that only an outside library made prints one line and changes nothing.

#include "support/leakreport.h"

#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>

#include <dlfcn.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" const char* __lsan_default_options()
{
    return "leak_check_at_exit=0";
}

namespace {

constexpr int kLeakExitStatus = 23;

std::string programFile()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

// The module holding a frame's address ("#4 0x55d0c1a2 in ..."), as the loader knows it now.
std::string moduleAt(std::string_view frame)
{
    const auto hex = frame.find("0x");
    if (hex == std::string_view::npos)
        return {};
    const uintptr_t address = std::strtoull(std::string(frame.substr(hex, 20)).c_str(), nullptr, 16);
    Dl_info info{};
    link_map* map = nullptr;
    if (address == 0 ||
        dladdr1(reinterpret_cast<void*>(address), &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) ==
            0 ||
        !map || !map->l_name)
        return leakcheck::moduleNamedInFrame(frame);
    // The loader names the program itself with an empty name. Of the program's code only the
    // sanitizer's runtime is exported (its interceptors, for the libraries to call): such a frame
    // is a libc call passing through, nobody's code.
    if (map->l_name[0] == '\0')
        return info.dli_sname ? std::string() : programFile();
    char resolved[PATH_MAX];
    return realpath(map->l_name, resolved) ? std::string(resolved) : std::string(map->l_name);
}

void writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return;
        done += size_t(n);
    }
}

// Where the report is being written while the check runs, or -1.
int reportFd = -1;

void copyReport(int fd, std::string* into)
{
    lseek(fd, 0, SEEK_SET);
    char chunk[4096];
    for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) {
        if (into)
            into->append(chunk, size_t(n));
        else
            writeAll(STDERR_FILENO, std::string(chunk, size_t(n)));
    }
}

// The check itself can die (its helper that stops the threads can be killed): what it had said,
// the reason first among it, still reaches standard error.
void tellBeforeDying()
{
    if (reportFd >= 0) {
        __sanitizer_set_report_fd(reinterpret_cast<void*>(intptr_t(STDERR_FILENO)));
        copyReport(reportFd, nullptr);
    }
}

void checkLeaks()
{
    const int fd = memfd_create("leak-report", 0);
    if (fd < 0) {
        // No room to judge in: the sanitizer's own verdict stands.
        if (__lsan_do_recoverable_leak_check())
            _exit(kLeakExitStatus);
        return;
    }
    reportFd = fd;
    __sanitizer_set_death_callback(tellBeforeDying);
    __sanitizer_set_report_fd(reinterpret_cast<void*>(intptr_t(fd)));
    const int leaked = __lsan_do_recoverable_leak_check();
    __sanitizer_set_report_fd(reinterpret_cast<void*>(intptr_t(STDERR_FILENO)));
    __sanitizer_set_death_callback(nullptr);
    reportFd = -1;
    if (!leaked) {
        close(fd);
        return;
    }
    std::string report;
    copyReport(fd, &report);
    close(fd);

    const leakcheck::LeakVerdict verdict = leakcheck::judgeLeakReport(report, programFile(), moduleAt);
    if (verdict.ours > 0) {
        writeAll(STDERR_FILENO, report);
        _exit(kLeakExitStatus);
    }
    std::string modules;
    for (const std::string& module : verdict.outsideModules)
        modules += (modules.empty() ? "" : ", ") + module;
    writeAll(STDERR_FILENO, "leak rule: " + std::to_string(verdict.outsideBytes) + " byte(s) in " +
                                std::to_string(verdict.outside) + " leak(s) made inside outside libraries (" +
                                modules + "), not ours: not counted\n");
}

// Registered before any static object of the program is made, so it runs after every one of them
// has been destroyed, as the sanitizer's own check would.
__attribute__((constructor(101))) void installLeakRule()
{
    std::atexit(checkLeaks);
}

} // namespace
