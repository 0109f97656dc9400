/*
 * Builds the panel shown while the movie is made. The constructor sizes it by device, and
 * loadViewWithIcon fills it with the share background, the target's icon, a centred progress bar
 * and a label above it, keeping the bar and label for the caller to drive.
 */
#include "recording/sharing/convertingvideoview.h"

#include "platform/foundation/paths.h"
#include "platform/ui/device.h"
#include "platform/ui/imageview.h"
#include "recording/sharing/ksxprogressbar.h"
#include "recording/sharing/shareart.h"
#include "recording/sharing/sharelabel.h"

namespace {
// Places size centred in outer, with integer halves: a 277 by 41 bar in a 480 by 320 panel lands
// at 101, 139.
QRect centredIn(const QRect& outer, QSize size)
{
    return QRect(QPoint(outer.x() + (outer.width() - size.width()) / 2,
                        outer.y() + (outer.height() - size.height()) / 2),
                 size);
}
} // namespace

ConvertingVideoView::ConvertingVideoView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("convertingVideoView"));
    setGeometry(platform::Device::isTablet() ? QRect(0, 0, 540, 620) : QRect(0, 0, 480, 320));
}

void ConvertingVideoView::loadViewWithIcon(const QString& icon)
{
    // Loading again replaces what an earlier load built.
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    m_icon = icon;
    const QRect bounds = rect();
    auto* background = new platform::ImageView(this);
    const QImage backgroundImage =
        shareArt(QStringLiteral("shareBackgroundIpad.png"), QStringLiteral("shareBackgroundLandscape.png"));
    background->setImage(backgroundImage);
    background->setGeometry(centredIn(bounds, backgroundImage.size()));

    const QImage iconImage(platform::Paths::bundlePath(icon));
    auto* iconView = new platform::ImageView(this);
    iconView->setObjectName(QStringLiteral("convertingIcon"));
    iconView->setImage(iconImage);
    // The icon is centred across, 30 points from the top.
    iconView->setGeometry(bounds.width() / 2 - iconImage.width() / 2, 30, iconImage.width(),
                          iconImage.height());

    const QSize barSize = platform::Device::isTablet() ? QSize(390, 81) : QSize(277, 41);
    m_progress = new KsxProgressBar(centredIn(bounds, barSize), this);
    m_progress->setObjectName(QStringLiteral("progressViewConvert"));
    // The label sits 30 points above the bar and is 200 wide around the centre: on a phone it is
    // at 140, 109.
    m_label = new ShareLabel(QRect(bounds.width() / 2 - 100, m_progress->y() - 30, 200, 30), this);
    m_label->setObjectName(QStringLiteral("labelConvertingVideo"));
    m_label->setAlignment(Qt::AlignCenter);
}
