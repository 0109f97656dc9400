/*
 * Builds the about screen in code. A root widget of the stage's size holds a sheet, which is
 * centred at 540 by 620 on a tablet or covers the whole stage on a phone. The sheet carries a
 * background image, the bundle's page in a text browser, optional icons in a row or column, and a
 * close button. Icon taps log an analytics event and open a link through the proxy helper. Links
 * in the page are intercepted and resolved against the primary host. Closing only logs and asks
 * the delegate.
 */
#include "kestrixaboutviewcontroller.h"

#include "ksx/ksxanalitics.h"
#include "ksx/ksxappsgrid.h"
#include "ksx/ksxhttpproxyhelper.h"
#include "platform/foundation/paths.h"
#include "platform/ui/device.h"
#include "platform/ui/dialogkeys.h"
#include "platform/ui/imagebutton.h"
#include "platform/ui/imageview.h"

#include <QFile>
#include <QTextBrowser>
#include <QUrl>

namespace {

// Each tap is logged under "AboutScreen" with the tapped item as the "clicked" value.
void logClicked(const char* what)
{
    KsxAnalitics::event(QStringLiteral("AboutScreen"), {{QStringLiteral("clicked"), QLatin1String(what)}});
}

} // namespace

KestrixAboutViewController::KestrixAboutViewController(QObject* parent) : platform::ViewController(parent)
{
    setObjectName(QStringLiteral("About"));
}

// Only the first "%@" is replaced, and the argument goes in literally: "page/%@" with "42" gives
// "page/42". A link without "%@" comes back unchanged.
QString KestrixAboutViewController::fillLink(const QString& link, const QString& argument)
{
    QString filled = link;
    const qsizetype at = filled.indexOf(QStringLiteral("%@"));
    if (at >= 0)
        filled.replace(at, 2, argument);
    return filled;
}

void KestrixAboutViewController::loadView()
{
    const bool tablet = platform::Device::isTablet();
    const QSize screen = platform::Device::screenSize();
    auto* root = new QWidget;
    root->resize(screen);
    setView(root);

    // The tablet shows a sheet in the middle of the stage; the phone covers the stage.
    auto* sheet = new QWidget(root);
    sheet->setObjectName(QStringLiteral("aboutSheet"));
    // On a tablet the sheet is centred: a 1024 by 768 stage puts it at x (1024-540)/2 = 242, y
    // (768-620)/2 = 74.
    sheet->setGeometry(tablet ? QRect((screen.width() - 540) / 2, (screen.height() - 620) / 2, 540, 620)
                              : QRect(QPoint(0, 0), screen));
    auto* background = new platform::ImageView(sheet);
    background->setContentMode(platform::ImageView::ContentMode::ScaleToFill);
    background->setImage(QImage(platform::Paths::bundlePath(
        tablet ? QStringLiteral("KsxResources.bundle/images/ipad-grid-bg-default.jpg")
               : QStringLiteral("aboutBackgroundLandscape.png"))));
    // The background is created first, so every later child of the sheet is drawn above it.
    background->setGeometry(sheet->rect());
    // Opaque: the stage keeps moving behind the sheet, and text over it reads badly.
    sheet->setAutoFillBackground(true);
    QPalette palette = sheet->palette();
    palette.setColor(QPalette::Window, QColor(24, 38, 66));
    sheet->setPalette(palette);

    KsxAppsGrid* grid = KsxAppsGrid::sharedAppsGrid();
    struct Icon
    {
        bool shown;
        const char* name;
        const char* image;
        void (KestrixAboutViewController::*action)();
    };
    // A link equal to "0" hides its icon, and an empty newsletter address hides the newsletter
    // icon. touchMovie has no icon here.
    const Icon icons[] = {
        {grid->aboutFBLink() != QLatin1String("0"), "btnAboutFacebook", "facebook",
         &KestrixAboutViewController::touchFacebook},
        {grid->aboutTWLink() != QLatin1String("0"), "btnAboutTwitter", "twitter",
         &KestrixAboutViewController::touchTwitter},
        {!grid->newsletterSubscribeEmail().isEmpty(), "btnAboutNewsletter", "mail",
         &KestrixAboutViewController::touchNewsletter},
    };
    // Tablet icons run left to right along y 515 from x 22, stepping 72. Phone icons stack upward
    // at x 403 from y 258, stepping 50, so three icons sit at y 258, 208 and 158.
    int x = 22;
    int y = 258;
    for (const Icon& icon : icons) {
        if (!icon.shown)
            continue;
        auto* button = new platform::ImageButton(sheet);
        button->setObjectName(QLatin1String(icon.name));
        // The file name is the image name plus its size, for example "facebook50.png" on a tablet
        // and "twitter40.png" on a phone.
        button->setImage(QImage(platform::Paths::bundlePath(
            QStringLiteral("%1%2.png").arg(QLatin1String(icon.image), tablet ? "50" : "40"))));
        if (tablet) {
            button->setGeometry(x, 515, 50, 50);
            x += 50 + 22;
        } else {
            button->setGeometry(403, y, 40, 40);
            y -= 40 + 10;
        }
        connect(button, &QAbstractButton::pressed, this, icon.action);
    }

    m_webView = new QTextBrowser(sheet);
    m_webView->setObjectName(QStringLiteral("aboutPage"));
    const QString closeName = tablet ? QStringLiteral("ipad-close.png") : QStringLiteral("close.png");
    const QImage close(
        platform::Paths::bundlePath(QStringLiteral("KsxResources.bundle/images/") + closeName));
    // A missing close image still reserves a 60 or 44 pixel square, so the layout below holds.
    const QSize closeSize = close.isNull() ? QSize(tablet ? 60 : 44, tablet ? 60 : 44) : close.size();
    // The text keeps a margin from the sheet's edges and ends left of the close button (and, on
    // the phone, of the column of icons).
    const int left = tablet ? 24 : 14;
    // On the phone the text ends at 395, which makes it 381 wide. On the tablet, with a 60-pixel
    // close image, it ends at 540-60-8 = 472 and is 448 wide, and its height of 491 stops 8 pixels
    // above the icon row.
    const int right = tablet ? sheet->width() - closeSize.width() - 8 : 403 - 8;
    m_webView->setGeometry(tablet ? QRect(left, 16, right - left, 515 - 16 - 8)
                                  : QRect(left, 10, right - left, 300));
    m_webView->setFrameShape(QFrame::NoFrame);
    QFont text = m_webView->font();
    text.setPixelSize(tablet ? 22 : 15);
    m_webView->setFont(text);
    m_webView->document()->setDefaultFont(text);
    m_webView->document()->setDocumentMargin(tablet ? 8 : 4);
    m_webView->setStyleSheet(QStringLiteral("background: transparent; color: white;"));
    // With link opening off, a click emits anchorClicked and the page stays as it is.
    m_webView->setOpenLinks(false);
    connect(m_webView, &QTextBrowser::anchorClicked, this, &KestrixAboutViewController::linkClicked);
    QFile page(platform::Paths::bundlePath(QStringLiteral("about.html")));
    // If the page cannot be opened, the browser stays empty.
    if (page.open(QIODevice::ReadOnly))
        m_webView->setHtml(QString::fromUtf8(page.readAll()));

    auto* btnClose = new platform::ImageButton(sheet);
    btnClose->setObjectName(QStringLiteral("btnAboutClose"));
    platform::DialogKeys::setCancelButton(btnClose);
    btnClose->setImage(close);
    btnClose->setGeometry(sheet->width() - closeSize.width(), 0, closeSize.width(), closeSize.height());
    // Raised so that the close button stays on top where it overlaps the text browser.
    btnClose->raise();
    connect(btnClose, &QAbstractButton::pressed, this, &KestrixAboutViewController::closeView);
}

QUrl KestrixAboutViewController::linkTarget(const QUrl& link)
{
    if (!link.isRelative())
        return link;
    return QUrl(QStringLiteral("http://%1/").arg(KsxHttpProxyHelper::primaryHost())).resolved(link);
}

void KestrixAboutViewController::linkClicked(const QUrl& url)
{
    (void)KsxHttpProxyHelper::openUrl(linkTarget(url).toString());
}

void KestrixAboutViewController::touchFacebook()
{
    logClicked("facebookIcon");
    (void)KsxHttpProxyHelper::openUrl(
        fillLink(KsxAppsGrid::sharedAppsGrid()->aboutFBLink(), QLatin1String(kFacebookPageId)));
}

void KestrixAboutViewController::touchTwitter()
{
    logClicked("twitterIcon");
    (void)KsxHttpProxyHelper::openUrl(KsxAppsGrid::sharedAppsGrid()->aboutTWLink());
}

void KestrixAboutViewController::touchNewsletter()
{
    logClicked("subscribeToNewsletterIcon");
    NewsletterController::sharedNewsletter().showNewsletterSubscribeDialog(this, -1);
}

void KestrixAboutViewController::touchMovie()
{
    logClicked("promoVideoIcon");
    (void)KsxHttpProxyHelper::openUrl(KsxAppsGrid::sharedAppsGrid()->inAppNewsAlertURL());
}

void KestrixAboutViewController::closeView()
{
    logClicked("close");
    // Without a delegate, the tap is logged and the screen stays.
    if (m_delegate)
        m_delegate->closeKestrixAbout();
}
