#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace platform {

// The feed dialog as the desktop shows it: a panel over the window with what the post will
// show (its name, caption and text) and the buttons "Publish" and "Skip". "Publish" hands over
// to the client, which sends the post and closes the panel when it has the answer; "Skip"
// closes it at once. Traced as "view-shown" and "view-closed" named "socialFeedDialog"; the
// buttons are named "socialDialogPublish" and "socialDialogSkip".
class SocialFeedDialog : public QWidget
{
    Q_OBJECT

  public:
    SocialFeedDialog(const QString& name, const QString& caption, const QString& description,
                     std::function<void()> publish, std::function<void()> skip);

    // Over the key window.
    void present();
    // While the post is on its way, the buttons wait.
    void setSending();
    void close();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QLabel* m_status = nullptr;
    QPushButton* m_publish = nullptr;
    QPushButton* m_skip = nullptr;
    bool m_closed = false;
};

} // namespace platform
