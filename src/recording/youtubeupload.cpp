/*
 * Builds the video service's upload form and checks it before the upload starts. The constructor
 * loads the stored credentials. loadViewWithDelegate() then lays out the art, labels, fields and
 * buttons, fills the name and password fields from those credentials, and keeps the delegate that
 * shareVideo() and the close button report to. refreshPasswordNotice() asks the credential store
 * whether the password would go into the file and shows the notice to match. shareVideo() requires
 * name, password and title, saves the credentials and hands over to the delegate.
 */
#include "recording/youtubeupload.h"

#include "platform/foundation/log.h"
#include "platform/ui/alertview.h"
#include "platform/ui/device.h"
#include "platform/ui/dialogkeys.h"
#include "platform/ui/imageview.h"
#include "recording/sharemainview.h"
#include "recording/sharing/shareart.h"
#include "recording/sharing/sharebutton.h"
#include "recording/sharing/shareclosebutton.h"
#include "recording/sharing/sharelabel.h"
#include "recording/sharing/sharetextfield.h"
#include "recording/sharing/sharetextview.h"

#include <QPointer>

namespace {
// Only blanks and tabs count as empty around a value; a line break is something typed.
QString trimmedOfBlanks(const QString& text)
{
    // Trims from both ends toward the middle: for "\t a\n " it keeps "a\n", and a text of blanks
    // only comes out empty.
    qsizetype from = 0;
    qsizetype to = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (from < to && blank(text[from])) {
        ++from;
    }
    while (to > from && blank(text[to - 1])) {
        --to;
    }
    return text.mid(from, to - from);
}

// The centre of a picture's frame as its top-left corner when centred in `width`.
int centredX(int width, int pictureWidth)
{
    // Integer division rounds toward zero: a 301-pixel picture in 480 gives 89, and a picture
    // wider than the area gives a negative x.
    return (width - pictureWidth) / 2;
}
} // namespace

// The credentials are read before any field exists, so loadViewWithDelegate() can fill the fields
// from them.
YouTubeUpload::YouTubeUpload(QWidget* parent) : QWidget(parent), m_credentials(UserCredentials::load())
{
    setObjectName(QStringLiteral("youtubeupload"));
    setGeometry(platform::Device::isTablet() ? QRect(0, 0, 540, 620) : QRect(0, 0, 480, 320));
}

void YouTubeUpload::loadViewWithDelegate(ShareMainView* delegate)
{
    // Stored before the buttons are wired, since their handlers and shareVideo() report to it; it
    // may stay null, and every use checks it.
    m_delegate = delegate;
    const bool tablet = platform::Device::isTablet();
    const int w = width();

    auto* background = new platform::ImageView(this);
    const QImage backgroundImage =
        shareArt(QStringLiteral("shareBackgroundIpad.png"), QStringLiteral("shareBackgroundLandscape.png"));
    background->setImage(backgroundImage);
    // Centred on both axes; art larger than the form starts at a negative offset and is clipped.
    background->setGeometry(centredX(w, backgroundImage.width()), (height() - backgroundImage.height()) / 2,
                            backgroundImage.width(), backgroundImage.height());

    auto* logo = new platform::ImageView(this);
    const QImage logoImage =
        shareArt(QStringLiteral("youtubeLogoIpad.png"), QStringLiteral("poweredByYouTube.png"));
    logo->setImage(logoImage);
    // On a tablet the logo is centred near the top; on a phone it sits at a fixed corner.
    logo->setGeometry(tablet ? QRect(QPoint(centredX(w, logoImage.width()), 30), logoImage.size())
                             : QRect(QPoint(28, 26), logoImage.size()));

    // Each label is a child of the form, so the form owns it; the pointer is returned but never
    // kept.
    auto label = [this](const QString& text, const QRect& frame) {
        auto* l = new ShareLabel(frame, this);
        l->setText(text);
        return l;
    };
    // Tall enough for the text's full height and wide enough to read beside their fields.
    label(QStringLiteral("Username:"), tablet ? QRect(70, 136, 166, 30) : QRect(121, 21, 160, 26));
    label(QStringLiteral("Password:"), tablet ? QRect(70, 180, 166, 30) : QRect(293, 21, 160, 26));
    label(QStringLiteral("Title:"), tablet ? QRect(70, 232, 200, 30) : QRect(27, 84, 200, 26));
    label(QStringLiteral("Description:"), tablet ? QRect(70, 310, 300, 30) : QRect(27, 144, 200, 26));

    const QString small =
        tablet ? QStringLiteral("shareSmallTextFieldIpad.png") : QStringLiteral("shareSmallTextField.png");
    m_usernameView = new ShareTextField(small, tablet ? QPoint(242, 138) : QPoint(122, 48), this);
    m_usernameView->setObjectName(QStringLiteral("usernameView"));
    m_usernameView->setPlaceholderText(QStringLiteral("YouTube username"));
    m_usernameView->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_usernameView->setText(m_credentials.username());

    m_passwordView = new ShareTextField(small, tablet ? QPoint(242, 182) : QPoint(294, 48), this);
    m_passwordView->setObjectName(QStringLiteral("passwordView"));
    m_passwordView->setPlaceholderText(QStringLiteral("YouTube password"));
    m_passwordView->setEchoMode(QLineEdit::Password);
    m_passwordView->setText(m_credentials.password());

    // Right under the password, on the row whose short label leaves it room: on a tablet in two
    // lines, so that it is as large as the rest of the program's text.
    m_passwordNotice = new ShareLabel(tablet ? QRect(225, 217, 245, 47) : QRect(96, 79, 358, 22), this);
    m_passwordNotice->setObjectName(QStringLiteral("passwordNotice"));
    QFont noticeFont = m_passwordNotice->font();
    noticeFont.setBold(false);
    noticeFont.setPointSizeF(tablet ? 13.5 : 10);
    m_passwordNotice->setFont(noticeFont);
    m_passwordNotice->setWordWrap(tablet);
    m_passwordNotice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_passwordNotice->setText(kPasswordInFileNotice);
    // Hidden until the store answers; the answer may come at once or later, so the line can appear
    // after the form is shown.
    m_passwordNotice->hide();
    refreshPasswordNotice();

    m_titleView = new ShareTextField(tablet ? QStringLiteral("shareTitleTextFieldIpad.png")
                                            : QStringLiteral("shareTitleTextFieldLandscape.png"),
                                     tablet ? QPoint(70, 265) : QPoint(26, 111), this);
    m_titleView->setObjectName(QStringLiteral("titleView"));

    // The description's picture lies under it; the text view itself is clear.
    const QImage descriptionImage = shareArt(QStringLiteral("shareDescriptionTextFieldIpad.png"),
                                             QStringLiteral("shareDescriptionTextFieldLandscape.png"));
    const QRect descriptionFrame(tablet ? QPoint(70, 344) : QPoint(26, 173), descriptionImage.size());
    // Created before the text view so that, as the earlier sibling, it is painted beneath it.
    auto* descriptionBackground = new platform::ImageView(this);
    descriptionBackground->setImage(descriptionImage);
    descriptionBackground->setGeometry(descriptionFrame);
    m_descriptionView = new ShareTextView(descriptionFrame, this);
    m_descriptionView->setObjectName(QStringLiteral("descriptionView"));

    // Return in a field closes the keyboard.
    for (ShareTextField* field : {m_usernameView, m_passwordView, m_titleView}) {
        // The field is also the connection's context, so the connection ends with the field.
        connect(field, &QLineEdit::returnPressed, field, [field] { field->clearFocus(); });
    }

    const QImage buttonImage =
        shareArt(QStringLiteral("shareButtonIpad.png"), QStringLiteral("shareButtonLandscape.png"));
    m_shareButton =
        ShareButton::buttonWithText(QStringLiteral("Upload to YouTube"), QString(),
                                    QPoint(centredX(w, buttonImage.width()), tablet ? 516 : 244), this);
    m_shareButton->setObjectName(QStringLiteral("youtubeShareButton"));
    connect(m_shareButton, &QAbstractButton::clicked, this, [this] { shareVideo(); });

    m_closeButton = ShareCloseButton::buttonWithParentFrame(rect(), this);
    m_closeButton->setObjectName(QStringLiteral("youtubeCloseButton"));
    platform::DialogKeys::setCancelButton(m_closeButton);
    // Closing goes through the delegate; without one the button does nothing.
    connect(m_closeButton, &QAbstractButton::clicked, this, [this] {
        if (m_delegate) {
            m_delegate->closeYouTubeUpload();
        }
    });
}

void YouTubeUpload::refreshPasswordNotice()
{
    // The label is watched through a QPointer, so an answer arriving after the label is destroyed
    // changes nothing.
    UserCredentials::checkPasswordKeptInFile([notice = QPointer<ShareLabel>(m_passwordNotice)](bool inFile) {
        if (notice) {
            notice->setVisible(inFile);
        }
    });
}

void YouTubeUpload::closeKeyboardVideo()
{
    for (QWidget* field :
         std::initializer_list<QWidget*>{m_usernameView, m_passwordView, m_titleView, m_descriptionView}) {
        // Fields are null until loadViewWithDelegate() has run, so this also works on a form not
        // yet laid out.
        if (field) {
            field->clearFocus();
        }
    }
}

void YouTubeUpload::mousePressEvent(QMouseEvent* event)
{
    closeKeyboardVideo();
    QWidget::mousePressEvent(event);
}

void YouTubeUpload::shareVideo()
{
    closeKeyboardVideo();
    // Before layout there are no fields to check, so nothing happens.
    if (!m_usernameView) {
        return;
    }
    const struct
    {
        QString value;
        const char* missing;
    } checks[] = {
        {m_usernameView->text(), "You have to enter your YouTube username"},
        {m_passwordView->text(), "You have to enter your YouTube password"},
        {m_titleView->text(), "Enter video title"},
    };
    // Checked in the order name, password, title; only the first empty one is reported, and the
    // description may be left empty. A value of only blanks or tabs counts as empty, but one
    // holding a line break does not.
    for (const auto& check : checks) {
        if (trimmedOfBlanks(check.value).isEmpty()) {
            (new platform::AlertView(QStringLiteral("Warning"), QString::fromLatin1(check.missing),
                                     QStringLiteral("OK")))
                ->show();
            if (m_delegate) {
                // After the alert the delegate is told of the error, and the credentials are not
                // saved.
                m_delegate->closeUploadToYouTubeOnErrorView();
            }
            return;
        }
    }
    // Stored as typed: blanks around a name may belong to it.
    m_credentials.setUsername(m_usernameView->text());
    m_credentials.setPassword(m_passwordView->text());
    // A failed save is only logged and the upload still starts; where a credential store exists,
    // the result covers only the first file write.
    if (auto saved = m_credentials.save(); !saved) {
        platform::logWarning(
            QStringLiteral("the credentials could not be stored: %1").arg(saved.errorMessage()));
    }
    if (m_delegate) {
        m_delegate->showYouTubeUploadProgress();
    }
}
