#pragma once

#include <QWidget>

class QPlainTextEdit;
class ShareButton;
class ShareCloseButton;
class ShareLabel;

// What the comment form tells the share screen.
class FacebookBeforeUploadViewDelegate
{
  public:
    virtual ~FacebookBeforeUploadViewDelegate() = default;
    virtual void uploadVideoToFacebook() = 0;
    virtual void closeFacebookUploadView() = 0;
};

// The comment form before an upload to the social network: "Add your comment:", the comment,
// "Upload to Facebook" and the close cross. (A phone slides its screen aside for the on-screen
// keyboard; a desktop keyboard covers nothing, so nothing moves here.)
class FacebookBeforeUploadView : public QWidget
{
    Q_OBJECT

  public:
    explicit FacebookBeforeUploadView(QWidget* parent = nullptr);

    // Builds the form anew.
    void loadViewsWithDelegate(FacebookBeforeUploadViewDelegate* delegate);
    // "Upload to Facebook": the keyboard closes, then the delegate uploads.
    void shareVideo();
    void closeKeyboardVideo();

    [[nodiscard]] QPlainTextEdit* descriptionView() const { return m_description; }
    [[nodiscard]] ShareLabel* labelDescription() const { return m_label; }
    [[nodiscard]] ShareButton* shareButton() const { return m_share; }
    [[nodiscard]] ShareCloseButton* closeButton() const { return m_close; }

  private:
    FacebookBeforeUploadViewDelegate* m_delegate = nullptr;
    QPlainTextEdit* m_description = nullptr;
    ShareLabel* m_label = nullptr;
    ShareButton* m_share = nullptr;
    ShareCloseButton* m_close = nullptr;
};
