#pragma once

// Who follows a movie export: the share screen. Main thread.
class AnimRecordingDelegate
{
  public:
    virtual ~AnimRecordingDelegate() = default;
    // From 0 to 1, never going back, 1 once at the end of a successful export.
    virtual void updateConvertProgress(float progress) { (void)progress; }
};
