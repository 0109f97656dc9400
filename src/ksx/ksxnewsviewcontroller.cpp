/*
 * Builds the news splash for one item and forwards its button presses to the news manager. The
 * constructor fixes the tablet and orientation flags. `loadView` uses those flags to choose the
 * sheet's size, background and every control's frame, then fills the controls through
 * `updateNewsItemDisplay`. That method dereferences the label, text and button pointers, so it can
 * only run after `loadView` has created them. Each click handler passes the item by reference to
 * the manager.
 */
#include "ksx/ksxnewsviewcontroller.h"

#include "ksx/ksxresources.h"

#include "ksx/ksxnews.h"
#include "platform/foundation/paths.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/dialogkeys.h"
#include "platform/ui/imagebutton.h"
#include "platform/ui/imageview.h"

#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextEdit>

namespace {
constexpr int kTitlePixelSize = 36;
constexpr int kPhoneTitlePixelSize = 24;
constexpr int kMinimumTitlePixelSize = 10;
} // namespace

KsxNewsViewController::KsxNewsViewController(KsxNewsItemPtr item, KsxNews* manager)
    : m_item(std::move(item)), m_manager(manager), m_isIpad(platform::Device::isTablet())
{
    setObjectName(QStringLiteral("NewsSplash"));
    const int orientation = platform::Application::shared().statusBarOrientation();
    // Only orientation codes 1 and 2 give the portrait layout; any other value gives landscape.
    // The value is read only here, so the layout chosen at construction stays for the controller's
    // life.
    m_portrait = orientation == 1 || orientation == 2;
}

// Unlike `getBtnImageRect`, the phone case here ignores orientation and always gives the landscape
// frame.
QRect KsxNewsViewController::getBtnImageSmallRect(bool isIpad)
{
    return isIpad ? QRect(49, 42, 194, 194) : QRect(27, 100, 194, 194);
}

QRect KsxNewsViewController::getBtnImageRect() const
{
    if (m_isIpad)
        return {49, 42, 194, 194};
    return m_portrait ? QRect(26, 24, 194, 194) : QRect(27, 100, 194, 194);
}

void KsxNewsViewController::loadView()
{
    const QSize screen = platform::Device::screenSize();
    auto* root = new QWidget;
    root->resize(screen);
    root->setAttribute(Qt::WA_StyledBackground);
    root->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 110);"));
    setView(root);

    // Swallows touches outside the controls.
    auto* sheet = new QWidget(root);
    sheet->setObjectName(QStringLiteral("newsSheet"));
    // The sheet is centred on the screen: a 1024×768 tablet screen puts the 540×620 sheet at (242,
    // 74).
    const QSize size = m_isIpad ? QSize(540, 620) : (m_portrait ? QSize(320, 480) : QSize(480, 320));
    sheet->setGeometry((screen.width() - size.width()) / 2, (screen.height() - size.height()) / 2,
                       size.width(), size.height());
    sheet->setStyleSheet(QStringLiteral("background: transparent;"));

    auto* background = new platform::ImageView(sheet);
    background->setContentMode(platform::ImageView::ContentMode::ScaleToFill);
    background->setImage(KsxResources::image(m_isIpad     ? QStringLiteral("splash-advert-form.png")
                                             : m_portrait ? QStringLiteral("wealth-splash-background.png")
                                                          : QStringLiteral("New-Splash-LANDSCAPE.png")));
    background->setGeometry(sheet->rect());

    m_title = new QLabel(sheet);
    m_title->setObjectName(QStringLiteral("newsTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setGeometry(m_isIpad     ? QRect(40, 281, 381, 47)
                         : m_portrait ? QRect(25, 242, 231, 35)
                                      : QRect(27, 33, 223, 33));
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    // This size is only a starting point; `updateNewsItemDisplay` resets it and then shrinks it to
    // fit the title.
    titleFont.setPixelSize(m_isIpad ? kTitlePixelSize : kPhoneTitlePixelSize);
    m_title->setFont(titleFont);
    KsxResources::styleShadowedLabel(m_title, QColor(24, 64, 96), Qt::white);

    m_description = new QTextEdit(sheet);
    m_description->setObjectName(QStringLiteral("newsDescription"));
    m_description->setReadOnly(true);
    m_description->setAcceptRichText(false);
    m_description->setFrameShape(QFrame::NoFrame);
    m_description->setStyleSheet(QStringLiteral("background: transparent;"));
    m_description->setGeometry(m_isIpad     ? QRect(40, 346, 460, 95)
                               : m_portrait ? QRect(18, 272, 270, 73)
                                            : QRect(251, 100, 205, 120));
    QFont text = m_description->font();
    text.setPixelSize(17);
    m_description->setFont(text);

    auto* badge = new platform::ImageView(sheet);
    badge->setImage(KsxResources::image(m_isIpad ? QStringLiteral("splash-advert-new.png")
                                                 : QStringLiteral("wealth-splash-new.png")));
    badge->setGeometry(m_isIpad     ? QRect(420, 267, 75, 75)
                       : m_portrait ? QRect(258, 235, 44, 44)
                                    : QRect(248, 25, 44, 44));

    m_imageButton = new platform::ImageButton(sheet);
    m_imageButton->setObjectName(QStringLiteral("btnNewsImage"));
    m_imageButton->setGeometry(getBtnImageRect());
    connect(m_imageButton, &QAbstractButton::pressed, this, &KsxNewsViewController::clickIconButton);

    // Upright layouts (tablet or portrait) centre the button horizontally on the sheet at the
    // given y. For example, a 200-point-wide picture on a 320-wide sheet gives x = 60. Landscape
    // uses the fixed x, y and width, but always takes its height from the picture. The lambda
    // captures `size` by reference, which is only valid because it is called before `loadView`
    // returns.
    const auto answerButton = [&](const char* name, const QString& image, int portraitY, int tabletY,
                                  QRect landscape) {
        auto* button = new platform::ImageButton(sheet);
        button->setObjectName(QLatin1String(name));
        const QImage picture = KsxResources::image(image);
        button->setImage(picture);
        QFont font = button->font();
        font.setBold(true);
        font.setPixelSize(14);
        button->setFont(font);
        if (m_isIpad || m_portrait) {
            const int y = m_isIpad ? tabletY : portraitY;
            button->setGeometry(static_cast<int>((size.width() - picture.width()) * 0.5), y, picture.width(),
                                picture.height());
        } else {
            button->setGeometry(landscape.x(), landscape.y(), landscape.width(), picture.height());
        }
        return button;
    };
    const bool upright = m_isIpad || m_portrait;
    m_actionButton =
        answerButton("btnNewsAction", upright ? QStringLiteral("Yes.png") : QStringLiteral("YesL.png"), 355,
                     470, {245, 224, 228, 0});
    m_closeButton =
        answerButton("btnNewsClose", upright ? QStringLiteral("No.png") : QStringLiteral("NoL.png"), 394, 515,
                     {245, 263, 228, 0});
    connect(m_actionButton, &QAbstractButton::pressed, this, &KsxNewsViewController::clickActionButton);
    connect(m_closeButton, &QAbstractButton::pressed, this, &KsxNewsViewController::clickCloseButton);
    // The close button is registered as the dialog's cancel button, so the cancel key behaves like
    // pressing it.
    platform::DialogKeys::setCancelButton(m_closeButton);
    // This runs last because it writes into every widget created above.
    updateNewsItemDisplay();
}

void KsxNewsViewController::updateNewsItemDisplay()
{
    m_title->setText(m_item->newsTitle);
    // One line whose font shrinks until the server's title fits the label.
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(m_isIpad ? kTitlePixelSize : kPhoneTitlePixelSize);
    // The title is shrunk one pixel at a time until it fits, but never below 10 pixels. For
    // example, a 300-pixel-wide title on the 231-pixel phone portrait label starts at 24 pixels
    // and steps down until its advance is 231 or less. At 10 pixels the loop stops even if the
    // title still overflows.
    while (titleFont.pixelSize() > kMinimumTitlePixelSize &&
           QFontMetrics(titleFont).horizontalAdvance(m_item->newsTitle) > m_title->width()) {
        titleFont.setPixelSize(titleFont.pixelSize() - 1);
    }
    m_title->setFont(titleFont);
    m_description->setPlainText(m_item->newsDescription);
    // Empty button texts from the item fall back to "More info" and "Close".
    m_actionButton->setText(m_item->newsActionButtonText.isEmpty() ? QStringLiteral("More info")
                                                                   : m_item->newsActionButtonText);
    m_closeButton->setText(m_item->newsCloseButtonText.isEmpty() ? QStringLiteral("Close")
                                                                 : m_item->newsCloseButtonText);
    // The item's picture is clipped to the button's size with corners of radius 25. Without a
    // picture, the button is hidden.
    if (!m_item->newsUIImage.isNull()) {
        m_imageButton->setImage(KsxResources::roundedImage(m_item->newsUIImage, m_imageButton->size(), 25));
        m_imageButton->show();
    } else {
        m_imageButton->hide();
    }
}

void KsxNewsViewController::clickIconButton()
{
    // The shared pointer is copied first so the item stays alive for the whole manager call, even
    // if the manager drops this controller or replaces its item.
    const KsxNewsItemPtr item = m_item;
    m_manager->didClickOnNewsImageButton(*item);
}

void KsxNewsViewController::clickActionButton()
{
    const KsxNewsItemPtr item = m_item;
    m_manager->didClickOnNewsActionButton(*item);
}

void KsxNewsViewController::clickCloseButton()
{
    const KsxNewsItemPtr item = m_item;
    m_manager->didClickOnNewsCloseButton(*item);
}
