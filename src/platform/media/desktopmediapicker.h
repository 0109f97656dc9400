#pragma once

#include "platform/media/mediapicker.h"

#include <QPointer>

class QFileDialog;

namespace platform {

// The desktop's picker: a file dialog for video files, modal over the program's window.
class DesktopMediaPicker : public MediaPicker
{
  public:
    DesktopMediaPicker();
    ~DesktopMediaPicker() override;
    DesktopMediaPicker(const DesktopMediaPicker&) = delete;
    DesktopMediaPicker& operator=(const DesktopMediaPicker&) = delete;

    [[nodiscard]] bool isCameraAvailable() const override { return false; }
    void pickVideo(QWidget* parent, Completion completion) override;

    // The name filters the dialog offers, videos first.
    [[nodiscard]] static QStringList nameFilters();

  private:
    QPointer<QFileDialog> m_dialog;
};

} // namespace platform
