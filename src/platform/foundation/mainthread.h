#pragma once

#include <functional>

namespace platform {

// Hands work from background threads (the recorder, the export, downloads) to the main thread.
class MainThread
{
  public:
    [[nodiscard]] static bool isCurrent();
    // Runs fn on the main thread later (at once when the caller is the main thread and asks
    // for it with runOrPost).
    static void post(std::function<void()> fn);
    static void runOrPost(std::function<void()> fn);
    // Runs fn on the main thread and waits until it has run. Called from the main thread it
    // runs fn directly.
    static void runAndWait(std::function<void()> fn);
};

} // namespace platform
