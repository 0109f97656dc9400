/*
 * Builds the panel shown after an upload: a title, the close cross (also the dialog's cancel
 * button) and the logo. When share is set, it adds a strip with a share-link heading and a Mail
 * button. The close and mail callbacks are moved into the buttons' connections, and an empty one
 * is ignored.
 */
#include "recording/sharing/facebookuploadfinished.h"

#include "platform/ui/device.h"
#include "platform/ui/dialogkeys.h"
#include "platform/ui/imageview.h"
#include "recording/sharing/facebookpanel.h"
#include "recording/sharing/ksxborderlabel.h"
#include "recording/sharing/shareart.h"
#include "recording/sharing/sharebutton.h"
#include "recording/sharing/shareclosebutton.h"
#include "recording/sharing/sharelabel.h"

#include <algorithm>

FacebookUploadFinished::FacebookUploadFinished(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("facebookUploadFinished"));
    setGeometry(facebookpanel::frame());
}

void FacebookUploadFinished::loadViewsWithDelegate(std::function<void()> close, std::function<void()> mail,
                                                   bool share)
{
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    const bool tablet = platform::Device::isTablet();
    facebookpanel::addBackground(this);
    m_title = new ShareLabel(QRect(20, tablet ? 140 : 106, width() - 40, 30), this);
    m_title->setObjectName(QStringLiteral("labelFacebookUploaded"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setText(QStringLiteral("Your video was uploaded to Facebook."));
    m_close = ShareCloseButton::buttonWithParentFrame(rect(), this);
    m_close->setObjectName(QStringLiteral("btnCloseFacebookFinished"));
    platform::DialogKeys::setCancelButton(m_close);
    connect(m_close, &QAbstractButton::clicked, this, [close = std::move(close)] {
        if (close) {
            close();
        }
    });
    facebookpanel::addLogo(this);
    // The earlier load's widgets were deleted above, so both pointers are cleared; without a share
    // strip the getters then return null rather than deleted widgets.
    m_share = nullptr;
    m_mail = nullptr;
    if (!share) {
        return;
    }
    auto* strip = new platform::ImageView(this);
    const QImage stripImage = shareArt(QStringLiteral("share-background-portraitIpad.png"),
                                       QStringLiteral("share-background-landscape.png"));
    strip->setImage(stripImage);
    // The strip, its heading and its button stay inside the panel: the tablet's strip is 400
    // points high, so it starts where the video service's result starts its own.
    const int stripTop = tablet ? 200 : 150;
    strip->setGeometry((width() - stripImage.width()) / 2, stripTop, stripImage.width(), stripImage.height());
    // 500 points wide, or the panel's width where that is less (the phone's is 480).
    const int shareWidth = std::min(500, width());
    // The heading starts 10 points into the strip on a tablet and 6 on a phone. On a tablet it is
    // 500 wide at x 20 and y 210; on a phone it takes the full 480 at x 0 and y 156.
    m_share = new KsxBorderLabel(
        QRect((width() - shareWidth) / 2, stripTop + (tablet ? 10 : 6), shareWidth, tablet ? 50 : 40), this);
    m_share->setObjectName(QStringLiteral("labelShareLink"));
    m_share->setAlignment(Qt::AlignCenter);
    m_share->setText(QStringLiteral("Share link:"));
    m_mail = ShareButton::buttonWithText(
        QStringLiteral("Mail"), tablet ? QStringLiteral("mailIconIpad.png") : QStringLiteral("mailIcon.png"),
        QPoint(0, stripTop + (tablet ? 80 : 56)), this);
    // The Mail button sits 80 points into the strip on a tablet (y 280) or 56 on a phone (y 206),
    // and is then centred across once its width is known.
    m_mail->move((width() - m_mail->width()) / 2, m_mail->y());
    m_mail->setObjectName(QStringLiteral("buttonSendViaEmail"));
    connect(m_mail, &QAbstractButton::clicked, this, [mail = std::move(mail)] {
        if (mail) {
            mail();
        }
    });
}
