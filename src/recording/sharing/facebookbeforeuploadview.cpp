/*
 * Builds the comment form over the shared social-network frame and hands its two actions to a
 * delegate. The upload button calls shareVideo, which drops the comment's focus and then asks the
 * delegate to upload; the close cross asks the delegate to close the form. With a null delegate,
 * both actions do nothing but the focus change.
 */
#include "recording/sharing/facebookbeforeuploadview.h"

#include "platform/ui/device.h"
#include "platform/ui/dialogkeys.h"
#include "platform/ui/imageview.h"
#include "recording/sharing/facebookpanel.h"
#include "recording/sharing/shareart.h"
#include "recording/sharing/sharebutton.h"
#include "recording/sharing/shareclosebutton.h"
#include "recording/sharing/sharelabel.h"
#include "recording/sharing/sharetextview.h"

#include <QPlainTextEdit>
#include <QPushButton>

FacebookBeforeUploadView::FacebookBeforeUploadView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("facebookBeforeUploadView"));
    setGeometry(facebookpanel::frame());
}

void FacebookBeforeUploadView::loadViewsWithDelegate(FacebookBeforeUploadViewDelegate* delegate)
{
    // Rebuilding deletes the previous children, so every pointer from an earlier load is replaced
    // below.
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    m_delegate = delegate;
    const bool tablet = platform::Device::isTablet();

    // Under everything: a tap beside the comment closes the keyboard.
    auto* clear = new QPushButton(this);
    clear->setObjectName(QStringLiteral("facebookFormBackground"));
    clear->setFlat(true);
    clear->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    // Spans the whole panel; since it was created before all other children it stacks beneath
    // them, so only taps that miss every other control reach it.
    clear->setGeometry(rect());
    connect(clear, &QPushButton::clicked, this, [this] { closeKeyboardVideo(); });

    facebookpanel::addBackground(this);
    facebookpanel::addLogo(this);

    const QImage field = shareArt(QStringLiteral("shareDescriptionTextFieldIpad.png"),
                                  QStringLiteral("shareDescriptionTextFieldLandscape.png"));
    // Without the field's art the field still gets a size: 440 by 160 on a tablet, or 380 by 80 on
    // a phone.
    const QSize fieldSize = field.isNull() ? (tablet ? QSize(440, 160) : QSize(380, 80)) : field.size();
    const int centreY = tablet ? 330 : 180;
    // Centred across and centred on the height centreY: a phone's 380 by 80 field in the 480-wide
    // frame sits at 50, 140.
    const QRect fieldFrame((width() - fieldSize.width()) / 2, centreY - fieldSize.height() / 2,
                           fieldSize.width(), fieldSize.height());
    auto* fieldImage = new platform::ImageView(this);
    fieldImage->setImage(field);
    fieldImage->setGeometry(fieldFrame);

    // The share forms' own comment view: their light text in their size, on the field's art.
    m_description = new ShareTextView(fieldFrame, this);
    m_description->setObjectName(QStringLiteral("descriptionView"));

    // The label is as wide as the field, ending 2 points above it.
    m_label = new ShareLabel(QRect(fieldFrame.x(), fieldFrame.y() - 32, fieldFrame.width(), 30), this);
    m_label->setObjectName(QStringLiteral("labelDescription"));
    m_label->setText(QStringLiteral("Add your comment:"));

    m_share = ShareButton::buttonWithText(QStringLiteral("Upload to Facebook"), QString(),
                                          QPoint(0, tablet ? 430 : 240), this);
    // Centred across once its width is known, keeping the height given above.
    m_share->move((width() - m_share->width()) / 2, m_share->y());
    m_share->setObjectName(QStringLiteral("btnUploadToFacebook"));
    connect(m_share, &QAbstractButton::clicked, this, [this] { shareVideo(); });

    m_close = ShareCloseButton::buttonWithParentFrame(rect(), this);
    m_close->setObjectName(QStringLiteral("btnCloseFacebookForm"));
    platform::DialogKeys::setCancelButton(m_close);
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (m_delegate) {
            m_delegate->closeFacebookUploadView();
        }
    });
}

void FacebookBeforeUploadView::shareVideo()
{
    closeKeyboardVideo();
    if (m_delegate) {
        m_delegate->uploadVideoToFacebook();
    }
}

void FacebookBeforeUploadView::closeKeyboardVideo()
{
    if (m_description && m_description->hasFocus()) {
        m_description->clearFocus();
    }
}
