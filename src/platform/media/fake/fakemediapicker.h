#pragma once

#include "platform/media/mediapicker.h"

#include <memory>

namespace platform {

// A picker for tests and the stage driver: it stays up until answered with a file or a cancel,
// then answers through the scheduler, as the real one answers after its call.
class FakeMediaPicker : public MediaPicker
{
  public:
    ~FakeMediaPicker() override;

    [[nodiscard]] bool isCameraAvailable() const override { return m_camera; }
    void pickVideo(QWidget* parent, Completion completion) override;

    void setCameraAvailable(bool available) { m_camera = available; }
    [[nodiscard]] bool isUp() const { return static_cast<bool>(m_pending); }
    [[nodiscard]] int timesShown() const { return m_shown; }
    // The user's answer: a file, or a cancel with nothing. False when no picker is up.
    bool choose(const std::optional<QString>& path);

  private:
    Completion m_pending;
    bool m_camera = false;
    int m_shown = 0;
    std::shared_ptr<int> m_alive = std::make_shared<int>();
};

} // namespace platform
