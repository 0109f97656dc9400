#pragma once

#include <QWidget>

class KsxBorderLabel;
class ShareButton;
class ShareCloseButton;
class ShareLabel;
class ShareMainView;

// The upload's result: "Your video was uploaded to YouTube." with the link offered to Facebook
// and by mail, and a close cross.
class YouTubeUploadFinished : public QWidget
{
    Q_OBJECT

  public:
    explicit YouTubeUploadFinished(QWidget* parent = nullptr);

    // The buttons go to the delegate's shareToFacebook(), showSendMail() and
    // closeUploadYouTubeFinished().
    void loadViewWithDelegate(ShareMainView* delegate);

    [[nodiscard]] ShareLabel* labelUploadFinished() const { return m_labelUploadFinished; }
    [[nodiscard]] KsxBorderLabel* labelShare() const { return m_labelShare; }
    [[nodiscard]] ShareButton* buttonPostToFacebook() const { return m_buttonPostToFacebook; }
    [[nodiscard]] ShareButton* buttonSendViaEmail() const { return m_buttonSendViaEmail; }
    [[nodiscard]] ShareCloseButton* buttonClose() const { return m_buttonClose; }

  private:
    ShareLabel* m_labelUploadFinished = nullptr;
    KsxBorderLabel* m_labelShare = nullptr;
    ShareButton* m_buttonPostToFacebook = nullptr;
    ShareButton* m_buttonSendViaEmail = nullptr;
    ShareCloseButton* m_buttonClose = nullptr;
};
