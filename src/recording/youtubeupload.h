#pragma once

#include "recording/usercredentials.h"

#include <QWidget>

class ShareMainView;
class ShareTextField;
class ShareTextView;
class ShareButton;
class ShareCloseButton;
class ShareLabel;

// The video service's form: user name, password, title and description. It checks the fields,
// stores the user name and password, and hands over to the share screen for the upload. The
// same form, with what the user typed, comes back after an error or a stop.
class YouTubeUpload : public QWidget
{
    Q_OBJECT

  public:
    // Reads the stored credentials.
    explicit YouTubeUpload(QWidget* parent = nullptr);

    // Lays out the fields for the device, with the stored user name and password.
    void loadViewWithDelegate(ShareMainView* delegate);
    // Checks the fields; when they are filled, stores the credentials and starts the upload.
    void shareVideo();
    // Every field gives up the keyboard.
    void closeKeyboardVideo();

    [[nodiscard]] ShareTextField* usernameView() const { return m_usernameView; }
    [[nodiscard]] ShareTextField* passwordView() const { return m_passwordView; }
    [[nodiscard]] ShareTextField* titleView() const { return m_titleView; }
    [[nodiscard]] ShareTextView* descriptionView() const { return m_descriptionView; }
    [[nodiscard]] ShareButton* shareButton() const { return m_shareButton; }
    [[nodiscard]] ShareCloseButton* closeButton() const { return m_closeButton; }
    // The line under the password that says it will be kept in a file, shown only when no
    // keyring takes it.
    [[nodiscard]] ShareLabel* passwordNotice() const { return m_passwordNotice; }
    static inline const QString kPasswordInFileNotice =
        QStringLiteral("No keyring: kept in a file only you can read");
    // Asks again where the password would go, and shows or hides the line by the answer.
    void refreshPasswordNotice();
    [[nodiscard]] const UserCredentials& credentials() const { return m_credentials; }
    void setCredentials(const UserCredentials& credentials) { m_credentials = credentials; }

  protected:
    // A tap on the form's background closes the keyboard.
    void mousePressEvent(QMouseEvent* event) override;

  private:
    ShareMainView* m_delegate = nullptr;
    UserCredentials m_credentials;
    ShareTextField* m_usernameView = nullptr;
    ShareTextField* m_passwordView = nullptr;
    ShareTextField* m_titleView = nullptr;
    ShareTextView* m_descriptionView = nullptr;
    ShareButton* m_shareButton = nullptr;
    ShareCloseButton* m_closeButton = nullptr;
    ShareLabel* m_passwordNotice = nullptr;
};
