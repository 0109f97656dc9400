#pragma once

#include <QWidget>

#include <functional>

class KsxBorderLabel;
class ShareButton;
class ShareCloseButton;
class ShareLabel;

// The result of an upload to the social network: "Your video was uploaded to Facebook.", the
// close cross and, when there is a link to share, "Share link:" with the "Mail" button.
class FacebookUploadFinished : public QWidget
{
    Q_OBJECT

  public:
    explicit FacebookUploadFinished(QWidget* parent = nullptr);

    void loadViewsWithDelegate(std::function<void()> close, std::function<void()> mail, bool share);

    [[nodiscard]] ShareLabel* labelTitle() const { return m_title; }
    [[nodiscard]] KsxBorderLabel* labelShare() const { return m_share; }
    [[nodiscard]] ShareButton* buttonSendViaEmail() const { return m_mail; }
    [[nodiscard]] ShareCloseButton* buttonClose() const { return m_close; }

  private:
    ShareLabel* m_title = nullptr;
    KsxBorderLabel* m_share = nullptr;
    ShareButton* m_mail = nullptr;
    ShareCloseButton* m_close = nullptr;
};
