#pragma once

#include <QWidget>

class KsxProgressBar;
class ShareLabel;
class ShareCloseButton;
class ShareMainView;

// The upload's progress: "Uploading video..." over a bar, and a close cross that stops it.
class YouTubeUploadProgress : public QWidget
{
    Q_OBJECT

  public:
    explicit YouTubeUploadProgress(QWidget* parent = nullptr);

    // The close cross goes to the delegate's stopUploadClicked().
    void loadViewWithDelegate(ShareMainView* delegate);

    [[nodiscard]] KsxProgressBar* progressView() const { return m_progressView; }
    [[nodiscard]] ShareLabel* labelUpload() const { return m_labelUpload; }
    [[nodiscard]] ShareCloseButton* buttonStopUploading() const { return m_buttonStopUploading; }

  private:
    KsxProgressBar* m_progressView = nullptr;
    ShareLabel* m_labelUpload = nullptr;
    ShareCloseButton* m_buttonStopUploading = nullptr;
};
