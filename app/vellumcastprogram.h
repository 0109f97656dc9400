#pragma once

#include <functional>

namespace platform {
class StageWindow;
}

// The whole program, from the command line to the exit status: options, folders, the shared
// services, the window and the application delegate, torn down in the reverse order of their
// making. `afterLaunch` runs once the window is up (the lifecycle tests drive the window
// from there).
int runVellumcast(int& argc, char** argv,
                  const std::function<void(platform::StageWindow&)>& afterLaunch = {});
