/*
 * Builds one grid page: a title label shrunk to fit, and a table area of row cells with three or
 * four item views each. The page's visible items come from the shared grid. It serves as the item
 * views' delegate. It forwards close requests to its own delegate and composes the tell-a-friend
 * mail with the platform mail composer, and an alert reports the outcome.
 */
#include "ksxappsgridtableviewcontroller.h"

#include "ksx/ksxappsgrid.h"
#include "ksx/ksxappsgridrowcell.h"
#include "ksx/ksxresources.h"
#include "ksx/ksxhttpproxyhelper.h"
#include "platform/foundation/paths.h"
#include "platform/media/mailcomposer.h"
#include "platform/ui/alertview.h"
#include "platform/ui/application.h"

#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QJsonValue>
#include <QLabel>

namespace {

void showInfo(const QString& title, const QString& message)
{
    auto* alert = new platform::AlertView(title, message, QStringLiteral("OK"));
    alert->show();
}

} // namespace

KsxAppsGridTableViewController::KsxAppsGridTableViewController(int page, const KsxAppsGridGroupPtr& group,
                                                               bool isIpad, QWidget* parent)
    : QWidget(parent), m_page(page), m_isIpad(isIpad)
{
    setObjectName(QStringLiteral("gridPage%1").arg(page));
    const int orientation = platform::Application::shared().statusBarOrientation();
    // This landscape flag ignores the device type and only chooses the phone frames; tablets take
    // their own frames first.
    const bool landscape = orientation == 3 || orientation == 4;
    m_isHorizontalUI = !isIpad && landscape;
    m_rowItems = m_isHorizontalUI ? 4 : 3;
    if (const auto items = KsxAppsGrid::sharedAppsGrid()->getGridItemsForPage(page)) {
        for (const KsxAppsGridItemPtr& item : *items) {
            // Null and hidden items are dropped, so row slots hold only visible apps.
            if (item && !item->isAppHidden())
                m_gridItems.push_back(item);
        }
    }

    m_lblTitle = new QLabel(this);
    m_lblTitle->setObjectName(QStringLiteral("gridPageTitle"));
    m_lblTitle->setTextFormat(Qt::PlainText);
    m_lblTitle->setWordWrap(true);
    m_lblTitle->setAlignment(Qt::AlignCenter);
    KsxResources::styleShadowedLabel(m_lblTitle, Qt::white, Qt::black);
    const QJsonValue title = group ? group->title() : QJsonValue();
    // A title that is not a string, such as a number, leaves the label empty.
    m_lblTitle->setText(title.isString() ? title.toString() : QString());
    QFont font = m_lblTitle->font();
    font.setBold(true);
    font.setPixelSize(isIpad ? 40 : 25);
    m_lblTitle->setFont(font);

    QRect titleFrame;
    QRect tableFrame;
    if (isIpad) {
        titleFrame = {60, 10, 420, 87};
        // On a tablet the table starts 10 px below the title; on a phone it overlaps the title by
        // 5 px.
        tableFrame = {0, titleFrame.height() + 10, 540, 385};
    } else if (landscape) {
        titleFrame = {0, 0, 402, 30};
        tableFrame = {0, titleFrame.height() - 5, 402, 288};
    } else {
        titleFrame = {0, 0, 282, 60};
        tableFrame = {0, titleFrame.height() - 5, 282, 305};
    }
    m_lblTitle->setGeometry(titleFrame);
    // A title that would wrap onto a second line runs into the close button: it is made smaller
    // to stay on one line, down to two thirds of its size; only a longer one still wraps.
    const int fullSize = font.pixelSize();
    // The floor uses integer division. A phone title at 25 px shrinks no further than 16 (50 / 3),
    // and a tablet title at 40 px no further than 26.
    while (font.pixelSize() > fullSize * 2 / 3 &&
           QFontMetrics(font).horizontalAdvance(m_lblTitle->text()) > titleFrame.width()) {
        font.setPixelSize(font.pixelSize() - 1);
    }
    m_lblTitle->setFont(font);
    m_tableView = new QWidget(this);
    m_tableView->setGeometry(tableFrame);

    const int height = KsxAppsGridRowCell::heightForRow(isIpad);
    for (int row = 0; row < numberOfRows(); ++row) {
        auto* cell = new KsxAppsGridRowCell(this, m_isHorizontalUI, isIpad, m_tableView);
        cell->setGeometry(0, row * height, tableFrame.width(), height);
        std::vector<KsxAppsGridItemPtr> items;
        // Example: seven items in portrait give rows of items 0–2, 3–5 and 6; the last cell hides
        // its two empty views.
        for (int i = row * m_rowItems;
             i < (row + 1) * m_rowItems && static_cast<std::size_t>(i) < m_gridItems.size(); ++i)
            items.push_back(m_gridItems[static_cast<std::size_t>(i)]);
        cell->setItems(items);
        m_rows.append(cell);
    }
}

int KsxAppsGridTableViewController::numberOfRows() const
{
    const int items = static_cast<int>(m_gridItems.size());
    // Rounds up, so 7 items in rows of 3 give 3 rows. In phone landscape only two rows get cells,
    // at most eight items.
    const int rows = (items + m_rowItems - 1) / m_rowItems;
    return m_isHorizontalUI ? std::min(rows, 2) : rows;
}

void KsxAppsGridTableViewController::closeGridView()
{
    if (m_delegate)
        m_delegate->closeGridView();
}

QString KsxAppsGridTableViewController::tellAFriendBody(const KsxAppsGridItem& item, const QString& iconUrl,
                                                        const QString& promoHTML)
{
    // The icon address, the title and the store address are HTML-escaped; promoHTML is inserted as
    // given.
    const QString icon = iconUrl.toHtmlEscaped();
    if (!promoHTML.isEmpty())
        return QStringLiteral("<p><img src=\"%1\"></p>%2").arg(icon, promoHTML);
    const QString store = item.appStoreURL().toHtmlEscaped();
    // %3 fills both the link target and its text with the store address.
    return QStringLiteral("<p><img src=\"%1\">%2</p><p><a href=\"%3\">%3</a></p>")
        .arg(icon, item.getLongAppTitle().toHtmlEscaped(), store);
}

bool KsxAppsGridTableViewController::sendTellAFriendEmail(const KsxAppsGridItemPtr& item)
{
    KsxAppsGrid* grid = KsxAppsGrid::sharedAppsGrid();
    // The click is reported before checking whether mail can be sent.
    grid->didClickOnGridItemTellAFriendIcon();
    platform::MailComposer& composer = platform::MailComposer::shared();
    if (!composer.canSendMail()) {
        showInfo(QStringLiteral("Error"),
                 QStringLiteral("Cannot send email, you do not have configured mail client"));
        // Returns true here as well, because the alert has already told the user.
        return true;
    }
    platform::MailMessage message;
    message.subject = QStringLiteral("Check out ") + item->getLongAppTitle();
    message.body = tellAFriendBody(*item, KsxHttpProxyHelper::getUrl(item->iconURL()), grid->promoHTML());
    message.bodyIsHTML = true;
    // The callback captures nothing and reaches the grid through the shared instance, so it does
    // not depend on this widget.
    composer.compose(message, [](platform::MailComposeResult result, const QString& error) {
        switch (result) {
        case platform::MailComposeResult::Saved:
            showInfo(QStringLiteral("Info"), platform::Paths::withFolderOf(
                                                 QStringLiteral("Mail was saved to drafts folder."), error));
            break;
        case platform::MailComposeResult::Sent:
            // Only a sent mail is reported to the grid; saving a draft is not.
            KsxAppsGrid::sharedAppsGrid()->didSendTellAFriendEMail();
            showInfo(QStringLiteral("Info"), QStringLiteral("Mail was sent."));
            break;
        case platform::MailComposeResult::Failed:
            showInfo(QStringLiteral("Error"), QStringLiteral("Mail was not sent. Error: %1").arg(error));
            break;
        // A cancelled mail shows no alert.
        case platform::MailComposeResult::Cancelled:
            break;
        }
    });
    return true;
}
