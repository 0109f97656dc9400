#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace platform {

// The system's picker for a movie the user already has (a desktop has no camera). It answers
// once, on the main thread, always after the call has returned: the chosen file's path, or
// nothing when the user cancelled.
class MediaPicker
{
  public:
    using Completion = std::function<void(const std::optional<QString>& path)>;

    virtual ~MediaPicker() = default;

    // Whether the device can record a movie with a camera.
    [[nodiscard]] virtual bool isCameraAvailable() const = 0;
    // Puts the picker up over `parent`'s window. A second call while one is up cancels the first.
    virtual void pickVideo(QWidget* parent, Completion completion) = 0;

    // The program's picker: the one installed through SharedInstance<MediaPicker>, else the
    // desktop file dialog.
    static MediaPicker& shared();
};

} // namespace platform
