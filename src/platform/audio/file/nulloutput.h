#pragma once

#include "platform/audio/file/captureoutput.h"

namespace platform {

// Plays into nothing at the clock's pace, so that a machine without a sound card still sees
// sounds start, run for their length, and end.
class NullOutput : public CaptureOutput
{
  public:
    NullOutput() : CaptureOutput(nullptr, false) {}
};

} // namespace platform
