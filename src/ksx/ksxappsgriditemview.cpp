/*
 * A widget for one grid cell. Its constructor builds an icon button, a bold shadowed name label
 * and a hidden installed badge. setGridItem then binds an item to them and shows the widget, or
 * hides it for no item. The icon comes from the item, from the grid's image cache, or later
 * through iconLoadCallback; a weak pointer to m_alive goes with each download request. Clicks on
 * the icon or the gift button are reported to the shared KsxAppsGrid. They then open the device,
 * store or gift address, or fall back to the delegate's tell-a-friend mail.
 */
#include "ksxappsgriditemview.h"

#include "ksx/ksxresources.h"

#include "ksx/ksxappsgrid.h"
#include "ksx/ksxasynchttprequest.h"
#include "ksx/ksxhttpproxyhelper.h"
#include "platform/foundation/paths.h"
#include "platform/ui/imagebutton.h"
#include "platform/ui/imageview.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

KsxAppsGridItemView::KsxAppsGridItemView(const QRect& frame, bool isIpad, QWidget* parent)
    : QWidget(parent), m_isIpad(isIpad)
{
    setGeometry(frame);
    const int iconSide = isIpad ? 72 : 57;
    m_iconButton = new platform::ImageButton(this);
    // The icon is centred horizontally with its x truncated. Example: a 94-wide phone column gives
    // (94 - 57) * 0.5 = 18.5, which becomes 18.
    m_iconButton->setGeometry(static_cast<int>((frame.width() - iconSide) * 0.5), isIpad ? 19 : 14, iconSide,
                              iconSide);
    connect(m_iconButton, &QAbstractButton::clicked, this, &KsxAppsGridItemView::iconSelected);

    m_iconLabel = new QLabel(this);
    m_iconLabel->setTextFormat(Qt::PlainText);
    m_iconLabel->setAlignment(Qt::AlignCenter);
    // As large as the program's body text, not small print under the icon; tall enough for it.
    m_iconLabel->setGeometry(isIpad ? QRect(0, 93, 180, 24) : QRect(0, 73, 94, 19));
    QFont font = m_iconLabel->font();
    font.setBold(true);
    font.setPixelSize(isIpad ? 18 : 13);
    m_iconLabel->setFont(font);
    KsxResources::styleShadowedLabel(m_iconLabel, Qt::white, Qt::black);

    const QImage badge =
        KsxResources::image(isIpad ? QStringLiteral("install-iPad.png") : QStringLiteral("install.png"));
    m_imgCheck = new platform::ImageView(this);
    m_imgCheck->setImage(badge);
    // The badge takes the same top-right spot as the gift button; setGridItem shows the badge only
    // when there is no gift icon.
    m_imgCheck->setGeometry(isIpad ? 108 : 56, 0, badge.width(), badge.height());
    // Stays hidden until setGridItem decides whether the item is installed.
    m_imgCheck->hide();
}

// A null item clears the icon and label and hides the view; row cells use this for empty slots.
void KsxAppsGridItemView::setGridItem(const KsxAppsGridItemPtr& item)
{
    m_gridItem = item;
    if (!item) {
        m_iconLabel->clear();
        m_iconButton->setImage(QImage());
        hide();
        return;
    }
    // Object names carry the app id so that each cell and icon can be found by name.
    setObjectName(QStringLiteral("gridItem_") + item->appId());
    m_iconButton->setObjectName(QStringLiteral("gridIcon_") + item->appId());
    if (!item->iconImage().isNull()) {
        showIcon(item->iconImage());
    } else {
        m_iconButton->setImage(QImage());
        std::weak_ptr<const void> guard = m_alive;
        // The open grid shows the icon: it goes ahead of the icons fetched for later.
        const QImage cached = KsxAppsGrid::getGridImage(
            item->iconURL(), [this](KsxAsyncHttpRequest& request) { iconLoadCallback(request); }, guard,
            KsxAsyncHttpRequest::Lane::ShownPictures);
        if (!cached.isNull()) {
            // Keeps the image on the item so that the next setGridItem shows it straight away.
            item->setIconImage(cached);
            showIcon(cached);
        }
    }
    // The label is plain text from the server; eliding stands in for shrinking to fit.
    m_iconLabel->setText(
        m_iconLabel->fontMetrics().elidedText(item->title(), Qt::ElideRight, m_iconLabel->width()));
    m_imgCheck->setVisible(item->isAppInstalled() && !item->giftIconEnabled());
    // The gift button is created for the first item that enables it and is kept; after that it is
    // only shown or hidden.
    if (item->giftIconEnabled() && !m_giftButton) {
        // The "send" picture is used when the gift press will end in the mail: for a free app, or
        // when the grid has no gift format.
        const bool send = item->isFreeApp() || KsxAppsGrid::sharedAppsGrid()->appStoreGiftUrl().isEmpty();
        // Yields names such as "gift-iPad.png" or "send.png".
        const QString name =
            QStringLiteral("%1%2").arg(send ? "send" : "gift", m_isIpad ? "-iPad.png" : ".png");
        const QImage image = KsxResources::image(name);
        m_giftButton = new platform::ImageButton(this);
        m_giftButton->setObjectName(QStringLiteral("gridGift_") + item->appId());
        m_giftButton->setImage(image);
        m_giftButton->setGeometry(m_isIpad ? 108 : 56, 0, image.width(), image.height());
        connect(m_giftButton, &QAbstractButton::clicked, this, &KsxAppsGridItemView::giftIconSelected);
    }
    if (m_giftButton)
        m_giftButton->setVisible(item->giftIconEnabled());
    show();
}

void KsxAppsGridItemView::showIcon(const QImage& image)
{
    // Icons have rounded corners, whatever the server sends.
    m_iconButton->setImage(KsxResources::roundedImage(image, m_iconButton->size(), 10));
}

void KsxAppsGridItemView::iconLoadCallback(KsxAsyncHttpRequest& request)
{
    // Always forwards to the grid first, so the image is stored even if this view has moved on. It
    // stops when nothing was stored, when there is no item, or when the item already has an icon.
    const bool stored = KsxAppsGrid::iconLoadCallback(request);
    if (!stored || !m_gridItem || !m_gridItem->iconImage().isNull())
        return;
    // The view may have been reused for another item since the request was made, so only an answer
    // for the current item's icon is shown.
    if (!KsxHttpProxyHelper::areUrlsEqual(request.urlStr(), m_gridItem->iconURL()))
        return;
    const QImage image = KsxAppsGrid::getGridImage(m_gridItem->iconURL());
    if (image.isNull())
        return;
    m_gridItem->setIconImage(image);
    showIcon(image);
}

void KsxAppsGridItemView::iconSelected()
{
    if (!m_gridItem)
        return;
    KsxAppsGrid* grid = KsxAppsGrid::sharedAppsGrid();
    // For this very app nothing is opened; the click is only reported. An installed app opens
    // through its device URL, and any other app opens its store page. Every branch then asks the
    // delegate to close the grid.
    if (m_gridItem->isThisAppItem()) {
        grid->didClickOnGridItemWillOpenAppOnDevice(*m_gridItem);
    } else if (m_gridItem->isAppInstalled()) {
        grid->didClickOnGridItemWillOpenAppOnDevice(*m_gridItem);
        (void)m_gridItem->openAppDeviceUrl();
    } else {
        grid->didClickOnGridItemWillOpenAppStorePage(*m_gridItem);
        (void)m_gridItem->openAppStoreUrl();
    }
    if (m_delegate)
        m_delegate->closeGridView();
}

void KsxAppsGridItemView::giftIconSelected()
{
    if (!m_gridItem)
        return;
    // A paid app reports the gift click and tries the gift address. A free app, or a gift address
    // that fails to open, goes to the tell-a-friend mail.
    if (!m_gridItem->isFreeApp()) {
        KsxAppsGrid::sharedAppsGrid()->didClickOnGridItemGiftIcon(*m_gridItem);
        if (m_gridItem->openAppStoreGiftUrl())
            return;
    }
    (void)openTellAFriendEMail();
}

bool KsxAppsGridItemView::openTellAFriendEMail()
{
    // Needs an item with a store address that is not null and a delegate; otherwise it returns
    // false without writing mail.
    if (!m_gridItem || m_gridItem->appStoreURL().isNull() || !m_delegate)
        return false;
    return m_delegate->sendTellAFriendEmail(m_gridItem);
}
