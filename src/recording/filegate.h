#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <utility>

// What a transcode asks, on its own thread, before it opens a file to read it (each input, and
// each picture of a picture sequence as its turn comes), for a caller whose files are still being
// written while the transcode runs.
struct FileGate
{
    using Check = std::function<bool(const std::string& path)>;

    FileGate() = default;
    // A gate that only waits.
    template <class Wait>
    requires std::is_invocable_r_v<bool, Wait&, const std::string&> FileGate(Wait waitUntilReadable)
        : wait(std::move(waitUntilReadable))
    {
    }
    FileGate(Check waitUntilReadable, Check readableNow)
        : wait(std::move(waitUntilReadable)), isOpen(std::move(readableNow))
    {
    }

    explicit operator bool() const { return bool(wait); }

    // Returns once the file may be read: true, or false when it will never be there, which fails
    // the run.
    Check wait;
    // Optional: whether the file may be read now, without waiting. An input that may not is
    // opened once the others are under way, and then brings only its sound: the pictures need
    // not wait for a soundtrack that is still being made.
    Check isOpen;
};
