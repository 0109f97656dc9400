/*
 * Builds the share menu's widgets and reports which button was pressed. loadView makes a
 * full-screen root with a translucent black fill and an empty sheet child, and viewDidLoad, which
 * needs that sheet, sizes and centres it. viewDidLoad then lays out the stage still (phone only),
 * close, play and share buttons, backgrounds, panel and label, and finally names, tags, wires and
 * raises every button that was made. buttonSelected reads the tag back and passes it to the
 * delegate.
 */
#include "recording/preshare.h"

#include "engine/soundanimation.h"
#include "platform/foundation/paths.h"
#include "platform/ui/device.h"
#include "platform/ui/dialogkeys.h"
#include "platform/ui/imagebutton.h"
#include "platform/ui/imageview.h"
#include "recording/animrecording.h"
#include "recording/sharing/ksxborderlabel.h"
#include "recording/sharing/sharebutton.h"

#include <QCoreApplication>

#include <vector>

namespace {

QString localized(const char* english)
{
    // Strings are looked up under the "Preshare" translation context.
    return QCoreApplication::translate("Preshare", english);
}

QImage bundleImage(const QString& name)
{
    return QImage(platform::Paths::bundlePath(name));
}

platform::ImageView* imageViewAt(QWidget* parent, const QImage& image, QPoint origin)
{
    auto* view = new platform::ImageView(parent);
    view->setContentMode(platform::ImageView::ContentMode::ScaleToFill);
    // Decorative views let touches through, so they never take a press meant for a button beneath
    // them.
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    view->setImage(image);
    view->setGeometry(QRect(origin, image.size()));
    return view;
}

} // namespace

Preshare::Preshare(PreshareDelegate* delegate, QObject* parent)
    : platform::ViewController(parent), m_delegate(delegate)
{
    setObjectName(QStringLiteral("preshare"));
}

void Preshare::loadView()
{
    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("preshare"));
    root->resize(platform::Device::screenSize());
    root->setAutoFillBackground(true);
    QPalette pal = root->palette();
    // Alpha 160 of 255 darkens what lies behind the menu but leaves it visible.
    pal.setColor(QPalette::Window, QColor(0, 0, 0, 160));
    root->setPalette(pal);
    m_sheet = new QWidget(root);
    m_sheet->setObjectName(QStringLiteral("preshareSheet"));
    setView(root);
}

void Preshare::viewDidLoad()
{
    m_isIpad = platform::Device::isTablet();
    const bool T = m_isIpad;
    // With no delegate, the menu shows the video variant.
    const bool imageMode = m_delegate && m_delegate->actionSheetImageMode();
    // Photos is offered only when the recording reports isFFmpegVideo.
    const bool photos = AnimRecording::sharedRecording()->isFFmpegVideo();

    const QSize size = T ? QSize(540, 620) : QSize(480, 320);
    const QSize screen = view()->size();
    // Centred on the screen; for example, a 1024 x 768 screen puts the 540 x 620 sheet at (242,
    // 74), and a 480 x 320 screen puts the phone sheet at (0, 0).
    m_sheet->setGeometry(
        QRect(QPoint((screen.width() - size.width()) / 2, (screen.height() - size.height()) / 2), size));
    QWidget* sheet = m_sheet;

    if (!T) {
        // The menu lies over a still of the stage.
        imageViewAt(sheet, SoundAnimation::animationStartImage().scaled(size), QPoint(0, 0))
            ->setObjectName(QStringLiteral("stageStill"));
    }

    auto* close = new platform::ImageButton(sheet);
    const QImage closeImage =
        bundleImage(T ? QStringLiteral("mediaCloseIpad.png") : QStringLiteral("mediaClose.png"));
    close->setImage(closeImage);
    // Pinned to the sheet's top-right corner.
    close->setGeometry(QRect(QPoint(size.width() - closeImage.width(), 0), closeImage.size()));
    m_btnClose = close;
    platform::DialogKeys::setCancelButton(close);

    // m is the width of a button, used to centre the play button and to space the share columns.
    const int m = T ? 332 : 206;
    const int rowStep = T ? 84 : 64;
    // u is the left margin: on the tablet (540 - 332) / 2 = 104 centres one column, and on the
    // phone int(68 * 0.3333) = 22 leaves roughly equal gaps around two columns (3 * 22 + 2 * 206 =
    // 478).
    const int u = T ? int((540 - m) * 0.5) : int((480 - 2 * m) * 0.3333);
    const int firstRow = T ? (imageMode ? 220 : 250) : 170;

    if (!imageMode) {
        m_btnPlay = ShareButton::buttonWithText(localized("Play"), T ? "playIconIpad.png" : "playIcon.png",
                                                QPoint(int((size.width() - m) * 0.5), T ? 80 : 50), sheet);
    }
    struct Item
    {
        QPointer<QAbstractButton>* field;
        const char* title;
        const char* tabletIcon;
        const char* phoneIcon;
        bool offered;
    };
    const Item items[] = {
        {&m_btnSharePhotos, "Photos", "photosIconIpad.png", "photoIcon.png", photos},
        {&m_btnShareMail, "Mail", "mailIconIpad.png", "mailIcon.png", true},
        {&m_btnShareFacebook, "Facebook", "facebookIconIpad.png", "facebookIcon.png", true},
        {&m_btnShareYoutube, "YouTube", "youtubeIconIpad.png", "youtubeIcon.png", !imageMode},
    };
    // Counts only offered items, so a skipped one leaves no gap. Example on the phone with all
    // four shown: Photos (22,170), Mail (250,170), Facebook (22,234), YouTube (250,234).
    int cell = 0;
    for (const Item& item : items) {
        if (!item.offered) {
            continue;
        }
        // One column on the tablet; two on the phone, filled row by row.
        const QPoint at = T ? QPoint(u, firstRow + cell * rowStep)
                            : QPoint(cell % 2 == 0 ? u : 2 * u + m, firstRow + (cell / 2) * rowStep);
        *item.field = ShareButton::buttonWithText(localized(item.title), T ? item.tabletIcon : item.phoneIcon,
                                                  at, sheet);
        ++cell;
    }

    // Made after the buttons, so it stacks above them until the raise loop below.
    m_background = imageViewAt(sheet,
                               bundleImage(T ? QStringLiteral("shareBackgroundIpad.png")
                                             : QStringLiteral("shareBackgroundLandscape.png")),
                               QPoint(0, 0));
    m_background->setObjectName(QStringLiteral("background"));

    const QImage panel = bundleImage(T ? QStringLiteral("share-background-portraitIpad.png")
                                       : QStringLiteral("share-background-landscape.png"));
    // Centred horizontally; it starts 30 points higher on the tablet in image mode, matching
    // firstRow's shift from 250 to 220.
    imageViewAt(sheet, panel,
                QPoint(int((size.width() - panel.width()) * 0.5), T ? (imageMode ? 175 : 205) : 140))
        ->setObjectName(QStringLiteral("panel"));

    // Sits 55 (phone) or 70 (tablet) points above the first row, e.g. y = 180 on the tablet in
    // video mode.
    m_label = new KsxBorderLabel(QRect(0, firstRow - (T ? 70 : 55), size.width(), 50), sheet);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setText(localized("Share to:"));

    // The buttons lie above everything else, and act when the finger lands.
    const std::vector<std::pair<QPointer<QAbstractButton>, std::pair<int, const char*>>> buttons{
        {m_btnClose, {TagClose, "btnClose"}},
        {m_btnPlay, {TagPlay, "btnPlay"}},
        {m_btnSharePhotos, {TagPhotos, "btnSharePhotos"}},
        {m_btnShareMail, {TagMail, "btnShareMail"}},
        {m_btnShareFacebook, {TagFacebook, "btnShareFacebook"}},
        {m_btnShareYoutube, {TagYouTube, "btnShareYoutube"}},
    };
    // Buttons never made (play in image mode, Photos when not offered) are null and skipped.
    for (const auto& [button, tagged] : buttons) {
        if (!button) {
            continue;
        }
        button->setObjectName(QString::fromLatin1(tagged.second));
        // Read back by buttonSelected, so the delegate receives the Tag value rather than the
        // widget.
        button->setProperty("tag", tagged.first);
        QAbstractButton* b = button;
        // Connected with this controller as context, so the connection ends when either the button
        // or the controller is destroyed.
        QObject::connect(b, &QAbstractButton::pressed, this, [this, b] { buttonSelected(b); });
        b->show();
        b->raise();
    }
}

void Preshare::buttonSelected(QAbstractButton* button)
{
    if (m_delegate && button) {
        // A button without the property would give toInt() 0, the close tag.
        m_delegate->preshareSelectedButton(button->property("tag").toInt());
    }
}
