/*
 * Builds the panel shown after a YouTube upload: a background, a logo, a strip holding a "Share
 * link:" heading, Facebook and Mail buttons, and a close cross, with one set of sizes for tablets
 * and another otherwise. The constructor only names the widget and fixes its frame.
 * loadViewWithDelegate then creates every child against that frame, so the frame must be set
 * before the load. Each button forwards its click to the delegate through a guarded pointer, so a
 * click after the delegate is destroyed does nothing.
 */
#include "recording/youtubeuploadfinished.h"

#include "platform/ui/device.h"
#include "platform/ui/dialogkeys.h"
#include "platform/ui/imageview.h"
#include "recording/sharemainview.h"
#include "recording/sharing/ksxborderlabel.h"
#include "recording/sharing/shareart.h"
#include "recording/sharing/sharebutton.h"
#include "recording/sharing/shareclosebutton.h"
#include "recording/sharing/sharelabel.h"

YouTubeUploadFinished::YouTubeUploadFinished(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("uploadYouTubeFinished"));
    // Every position in loadViewWithDelegate is measured from rect(), so a resize after a load
    // leaves the children where they were.
    setGeometry(platform::Device::isTablet() ? QRect(0, 0, 540, 620) : QRect(0, 0, 480, 320));
}

void YouTubeUploadFinished::loadViewWithDelegate(ShareMainView* delegate)
{
    // Deleting all direct children first lets the view be loaded again without stacking a second
    // set of widgets; the member pointers are reassigned below.
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    const bool tablet = platform::Device::isTablet();
    const QRect bounds = rect();
    // Centres an image horizontally at a given top; for example, a 400-wide image in the 480-wide
    // phone frame starts at x = 40.
    auto centred = [&bounds](const QImage& image, int top) {
        return QRect(QPoint((bounds.width() - image.width()) / 2, top), image.size());
    };
    auto* background = new platform::ImageView(this);
    const QImage backgroundImage =
        shareArt(QStringLiteral("shareBackgroundIpad.png"), QStringLiteral("shareBackgroundLandscape.png"));
    background->setImage(backgroundImage);
    // Centred on both axes, so a background larger than the frame gets negative offsets and is
    // clipped evenly on each side.
    background->setGeometry(centred(backgroundImage, (bounds.height() - backgroundImage.height()) / 2));
    auto* logo = new platform::ImageView(this);
    const QImage logoImage =
        shareArt(QStringLiteral("youtubeLogoIpad.png"), QStringLiteral("poweredByYouTube.png"));
    logo->setImage(logoImage);
    // On tablets the logo is centred 30 below the top; on phones it sits at a fixed corner.
    logo->setGeometry(tablet ? centred(logoImage, 30) : QRect(QPoint(28, 26), logoImage.size()));

    // The strip the link's buttons sit on.
    auto* strip = new platform::ImageView(this);
    const QImage stripImage = shareArt(QStringLiteral("share-background-portraitIpad.png"),
                                       QStringLiteral("share-background-landscape.png"));
    strip->setImage(stripImage);
    // The heading and both buttons are placed relative to stripTop, so moving the strip moves them
    // with it.
    const int stripTop = tablet ? 200 : 114;
    strip->setGeometry(centred(stripImage, stripTop));

    m_labelUploadFinished = new ShareLabel(
        tablet ? QRect(20, 140, bounds.width() - 40, 40) : QRect(20, 68, bounds.width() - 40, 44), this);
    m_labelUploadFinished->setObjectName(QStringLiteral("labelUploadFinished"));
    m_labelUploadFinished->setAlignment(Qt::AlignCenter);
    // Wrapping is used only on phones, where the label is 440 wide and 44 high so the sentence can
    // take two lines.
    m_labelUploadFinished->setWordWrap(!tablet);
    m_labelUploadFinished->setText(QStringLiteral("Your video was uploaded to YouTube."));

    // On the phone the heading and both buttons fit inside the strip only when packed closer.
    m_labelShare =
        new KsxBorderLabel(QRect(0, stripTop + (tablet ? 10 : 4), bounds.width(), tablet ? 56 : 36), this);
    m_labelShare->setObjectName(QStringLiteral("labelShare"));
    m_labelShare->setText(QStringLiteral("Share link:"));

    const QImage buttonImage =
        shareArt(QStringLiteral("shareButtonIpad.png"), QStringLiteral("shareButtonLandscape.png"));
    // Mail sits one button height plus the gap below Facebook. On a phone the strip is at 114, so
    // Facebook is at 156; with, say, a 40-high button image, Mail is at 202.
    const int gap = tablet ? 24 : 6;
    const int firstTop = stripTop + (tablet ? 80 : 42);
    // The button image is loaded only to measure: its width centres both buttons and its height
    // spaces them.
    m_buttonPostToFacebook = ShareButton::buttonWithText(
        QStringLiteral("Facebook"),
        tablet ? QStringLiteral("facebookIconIpad.png") : QStringLiteral("facebookIcon.png"),
        QPoint((bounds.width() - buttonImage.width()) / 2, firstTop), this);
    m_buttonPostToFacebook->setObjectName(QStringLiteral("buttonPostToFacebook"));
    m_buttonSendViaEmail = ShareButton::buttonWithText(
        QStringLiteral("Mail"), tablet ? QStringLiteral("mailIconIpad.png") : QStringLiteral("mailIcon.png"),
        QPoint((bounds.width() - buttonImage.width()) / 2, firstTop + buttonImage.height() + gap), this);
    m_buttonSendViaEmail->setObjectName(QStringLiteral("buttonSendViaEmail"));
    // The cross is placed by ShareCloseButton from the panel's bounds and is handed to DialogKeys
    // as the cancel button.
    m_buttonClose = ShareCloseButton::buttonWithParentFrame(bounds, this);
    m_buttonClose->setObjectName(QStringLiteral("buttonCloseYouTubeFinished"));
    platform::DialogKeys::setCancelButton(m_buttonClose);

    // The QPointer turns null when the delegate is destroyed, so each handler checks it. Because
    // the connections use this widget as context, they end with the widget or with the buttons
    // that a reload deletes.
    QPointer<ShareMainView> screen(delegate);
    connect(m_buttonPostToFacebook, &QAbstractButton::clicked, this, [screen] {
        if (screen) {
            screen->shareToFacebook();
        }
    });
    connect(m_buttonSendViaEmail, &QAbstractButton::clicked, this, [screen] {
        if (screen) {
            screen->showSendMail();
        }
    });
    connect(m_buttonClose, &QAbstractButton::clicked, this, [screen] {
        if (screen) {
            screen->closeUploadYouTubeFinished();
        }
    });
}
