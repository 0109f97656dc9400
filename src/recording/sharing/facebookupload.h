#pragma once

#include <QWidget>

#include <functional>

class KsxProgressBar;
class ShareCloseButton;
class ShareLabel;

// The progress panel of the social network's requests: a label ("Working..." at first), a bar
// and a close cross that cancels the running request.
class FacebookUpload : public QWidget
{
    Q_OBJECT

  public:
    explicit FacebookUpload(QWidget* parent = nullptr);

    // Builds the panel anew; `cancel` is what the close cross does.
    void loadViewsWithDelegate(std::function<void()> cancel);

    [[nodiscard]] KsxProgressBar* progressViewFacebookUpload() const { return m_progress; }
    [[nodiscard]] ShareLabel* facebookProgressLabel() const { return m_label; }
    [[nodiscard]] ShareCloseButton* facebookCancelUploadButton() const { return m_cancel; }

  private:
    KsxProgressBar* m_progress = nullptr;
    ShareLabel* m_label = nullptr;
    ShareCloseButton* m_cancel = nullptr;
};
