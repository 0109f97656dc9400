/*
 * Builds the upload progress panel over the social-network frame. The caller keeps driving the bar
 * and label through the getters, and the close cross, also set as the dialog's cancel button, runs
 * the cancel callback it was given.
 */
#include "recording/sharing/facebookupload.h"

#include "platform/ui/device.h"
#include "platform/ui/dialogkeys.h"
#include "recording/sharing/facebookpanel.h"
#include "recording/sharing/ksxprogressbar.h"
#include "recording/sharing/shareclosebutton.h"
#include "recording/sharing/sharelabel.h"

FacebookUpload::FacebookUpload(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("facebookBackground"));
    setGeometry(facebookpanel::frame());
}

void FacebookUpload::loadViewsWithDelegate(std::function<void()> cancel)
{
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    facebookpanel::addBackground(this);
    facebookpanel::addLogo(this);
    const QSize barSize = platform::Device::isTablet() ? QSize(390, 81) : QSize(277, 41);
    // Centred in the panel: a phone's 277 by 41 bar lands at 101, 139.
    m_progress = new KsxProgressBar(QRect((width() - barSize.width()) / 2, (height() - barSize.height()) / 2,
                                          barSize.width(), barSize.height()),
                                    this);
    m_progress->setObjectName(QStringLiteral("progressViewFacebookUpload"));
    // A 300-wide label centred across, 5 points clear above the bar (25 up, 20 high).
    m_label = new ShareLabel(QRect(width() / 2 - 150, m_progress->y() - 25, 300, 20), this);
    m_label->setObjectName(QStringLiteral("facebookProgressLabel"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setText(QStringLiteral("Working..."));
    m_cancel = ShareCloseButton::buttonWithParentFrame(rect(), this);
    m_cancel->setObjectName(QStringLiteral("facebookCancelUploadButton"));
    platform::DialogKeys::setCancelButton(m_cancel);
    // The callback moves into the connection, and an empty one makes the cross do nothing.
    // Rebuilding deletes the old cross, and its connection with it.
    connect(m_cancel, &QAbstractButton::clicked, this, [cancel = std::move(cancel)] {
        if (cancel) {
            cancel();
        }
    });
}
