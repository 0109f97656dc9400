#pragma once

#include "platform/foundation/result.h"
#include "recording/filegate.h"

#include <functional>
#include <string>

// The in-process transcoder: runs one transcode described by a command line ("ffmpeg", then
// options and file names as the usual transcoder takes them) as a plain call on the caller's
// thread. It never ends the process and never prints; its status and `message` say how it went.
//
// progress(n): after every decoded picture that reaches the output, with the number of pictures
// written so far (a dropped picture repeats the count, a repeated one adds each copy), and once
// more at the end with the final count. duration(t): once per input that knows its length, in
// tenths of a second rounded down. Both run inside the call and are never called after it.
//
// One run at a time in the process: a second caller waits for the first to finish. A callback
// that starts another run gets status 1 at once.
using FfmpegCallback = std::function<void(int)>;

// 0 on success; 1 on a usage error or a failed transcode, in which case the output the run
// created is removed.
[[nodiscard]] int main_ffmpeg(int argc, const char* const* argv, const FfmpegCallback& progress,
                              const FfmpegCallback& duration);

// The same run, with the reason of a failure.
[[nodiscard]] platform::Result<void> runTranscode(int argc, const char* const* argv,
                                                  const FfmpegCallback& progress,
                                                  const FfmpegCallback& duration);

using FfmpegFileGate = FileGate;

// The same run, reading each file only once the gate lets it.
[[nodiscard]] platform::Result<void> runTranscode(int argc, const char* const* argv,
                                                  const FfmpegCallback& progress,
                                                  const FfmpegCallback& duration, const FfmpegFileGate& gate);

class MemoryPictureSource;

// The same run, reading the input named `pictures.name()` on the command line from memory, as
// raw pictures, instead of from a file.
[[nodiscard]] platform::Result<void> runTranscode(int argc, const char* const* argv,
                                                  const FfmpegCallback& progress,
                                                  const FfmpegCallback& duration, const FfmpegFileGate& gate,
                                                  MemoryPictureSource& pictures);

// Restores the driver's run state (the stored callbacks) to that of a fresh process;
// main_ffmpeg does it itself at the start and the end of every run.
void initVars();
