/*
 * Opens each FFmpeg library once, on first need, and looks up its functions by index. The
 * function-name and library tables are built from the same list, so index i names one function and
 * its library. handleOf serialises opening per library with call_once and publishes the handle
 * atomically, which lets loadedLibraries read handles without waiting. Any library or function
 * that cannot be found ends the process.
 */
#include "platform/ffmpeg/ffmpegloader.h"

#include "platform/ffmpeg/ffmpegsonames.h"
#include "platform/foundation/backgroundtasks.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <dlfcn.h>

namespace {

enum Library { avformat, avcodec, avfilter, swscale, swresample, avutil, kLibraryCount };

constexpr std::array<const char*, kLibraryCount> kShortNames = {"avformat", "avcodec",    "avfilter",
                                                                "swscale",  "swresample", "avutil"};
constexpr std::array<const char*, kLibraryCount> kSonames = {VELLUMCAST_FFMPEG_SONAMES};

constexpr const char* kFunctionNames[] = {
#define FFMPEG_FUNCTION(library, name) #name,
#include "platform/ffmpeg/ffmpegfunctions.def"
#undef FFMPEG_FUNCTION
};

constexpr Library kLibraryOf[] = {
#define FFMPEG_FUNCTION(library, name) library,
#include "platform/ffmpeg/ffmpegfunctions.def"
#undef FFMPEG_FUNCTION
};

std::array<std::once_flag, kLibraryCount> opening;
std::array<std::atomic<void*>, kLibraryCount> handles{};

[[noreturn]] void cannotGoOn(const char* what, const char* name)
{
    // Without the library the program cannot go on at all, as when it could not have started.
    std::fprintf(stderr, "vellumcast: FFmpeg's %s %s cannot be found: %s\n", what, name, dlerror());
    std::abort();
}

void* handleOf(Library library)
{
    std::call_once(opening[library], [library] {
        // RTLD_NOW makes unresolved dependencies fail here rather than at a later call; RTLD_LOCAL
        // keeps the library's symbols from other libraries.
        void* handle = dlopen(kSonames[library], RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            cannotGoOn("library", kSonames[library]);
        handles[library].store(handle, std::memory_order_release);
    });
    return handles[library].load(std::memory_order_acquire);
}

} // namespace

// Filled by the entry points' first calls (ffmpegstubs.S), one per function of the list.
extern "C" __attribute__((visibility("hidden"))) void* vellumcast_ffmpeg_slots[];

extern "C" __attribute__((visibility("hidden"))) void* vellumcast_ffmpeg_resolve(unsigned index)
{
    void* function = dlsym(handleOf(kLibraryOf[index]), kFunctionNames[index]);
    if (!function)
        cannotGoOn("function", kFunctionNames[index]);
    // Racing resolutions of one index find the same address, so a repeated store does no harm.
    __atomic_store_n(&vellumcast_ffmpeg_slots[index], function, __ATOMIC_RELEASE);
    return function;
}

namespace platform::ffmpeg {

void openInBackground()
{
    static std::atomic_flag asked;
    // Only the first call starts the task. A main-thread call made during the opening waits in
    // call_once rather than opening twice.
    if (asked.test_and_set())
        return;
    BackgroundTasks::program().start([] {
        for (int i = 0; i < kLibraryCount; ++i)
            (void)handleOf(Library(i));
    });
}

QStringList loadedLibraries()
{
    QStringList loaded;
    for (int i = 0; i < kLibraryCount; ++i) {
        // A library still being opened has no handle yet, so it is not listed.
        if (handles[i].load(std::memory_order_acquire))
            loaded << QString::fromLatin1(kShortNames[i]);
    }
    return loaded;
}

} // namespace platform::ffmpeg
