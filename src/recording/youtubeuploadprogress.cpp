/*
 * Builds the panel shown while a YouTube upload runs: a centred background, a logo, a progress bar
 * centred in the frame with an "Uploading video..." label just above it, and a close cross that
 * asks the delegate to stop the upload. The constructor fixes the frame that loadViewWithDelegate
 * lays out against. The bar is exposed through progressView() for whoever reports progress.
 */
#include "recording/youtubeuploadprogress.h"

#include "platform/ui/device.h"
#include "platform/ui/dialogkeys.h"
#include "platform/ui/imageview.h"
#include "recording/sharemainview.h"
#include "recording/sharing/ksxprogressbar.h"
#include "recording/sharing/shareart.h"
#include "recording/sharing/shareclosebutton.h"
#include "recording/sharing/sharelabel.h"

YouTubeUploadProgress::YouTubeUploadProgress(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("youTubeUploadProgress"));
    // Children are positioned from this frame when loaded, so the frame has to be set before
    // loadViewWithDelegate runs.
    setGeometry(platform::Device::isTablet() ? QRect(0, 0, 540, 620) : QRect(0, 0, 480, 320));
}

void YouTubeUploadProgress::loadViewWithDelegate(ShareMainView* delegate)
{
    // Loading again replaces what an earlier load built.
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    const bool tablet = platform::Device::isTablet();
    const QRect bounds = rect();
    auto* background = new platform::ImageView(this);
    const QImage backgroundImage =
        shareArt(QStringLiteral("shareBackgroundIpad.png"), QStringLiteral("shareBackgroundLandscape.png"));
    background->setImage(backgroundImage);
    background->setGeometry(QRect(QPoint((bounds.width() - backgroundImage.width()) / 2,
                                         (bounds.height() - backgroundImage.height()) / 2),
                                  backgroundImage.size()));
    auto* logo = new platform::ImageView(this);
    const QImage logoImage =
        shareArt(QStringLiteral("youtubeLogoIpad.png"), QStringLiteral("poweredByYouTube.png"));
    logo->setImage(logoImage);
    logo->setGeometry(tablet ? QRect(QPoint((bounds.width() - logoImage.width()) / 2, 30), logoImage.size())
                             : QRect(QPoint(28, 26), logoImage.size()));

    // The bar is centred on both axes. On a phone, x = (480 - 277) / 2 = 101 and y = (320 - 41) /
    // 2 = 139.
    const QSize barSize = tablet ? QSize(390, 81) : QSize(277, 41);
    m_progressView = new KsxProgressBar(
        QRect(QPoint((bounds.width() - barSize.width()) / 2, (bounds.height() - barSize.height()) / 2),
              barSize),
        this);
    m_progressView->setObjectName(QStringLiteral("youTubeUploadBar"));
    // The label is 200 wide, horizontally centred, and its bottom touches the bar's top, so it
    // follows the bar; with the phone numbers it starts at y = 109.
    m_labelUpload = new ShareLabel(QRect(bounds.width() / 2 - 100, m_progressView->y() - 30, 200, 30), this);
    m_labelUpload->setObjectName(QStringLiteral("labelUpload"));
    m_labelUpload->setAlignment(Qt::AlignCenter);
    m_labelUpload->setText(QStringLiteral("Uploading video..."));

    m_buttonStopUploading = ShareCloseButton::buttonWithParentFrame(bounds, this);
    m_buttonStopUploading->setObjectName(QStringLiteral("buttonStopUploading"));
    platform::DialogKeys::setCancelButton(m_buttonStopUploading);
    // Guarded so that a click after the delegate has been destroyed does nothing rather than
    // calling through a dangling pointer.
    QPointer<ShareMainView> screen(delegate);
    connect(m_buttonStopUploading, &QAbstractButton::clicked, this, [screen] {
        if (screen) {
            screen->stopUploadClicked();
        }
    });
}
