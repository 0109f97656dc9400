// Every text drawn on the program's screens fits the frame it is drawn in, at both layouts:
// each shown label and button is measured with its font against its own rectangle, so a title
// that runs under a neighbour or out of its box is caught here and not by a user. The views a
// person reads most closely (the share forms and results, the gallery's selected video, the
// alerts) are also held to a least size: what a 960 x 720 window shows at least 14 px high, and
// the social network's feed dialog to the alerts' own size.

#include "gallery/mediaplayerview.h"
#include "ksx/ksxappsgridgroup.h"
#include "ksx/ksxappsgriditem.h"
#include "ksx/ksxappsgriditemview.h"
#include "ksx/ksxappsgridtableviewcontroller.h"
#include "platform/ads/simulatedadscreen.h"
#include "platform/foundation/paths.h"
#include "platform/social/socialfeeddialog.h"
#include "platform/ui/alertview.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "promo/kestrixaboutviewcontroller.h"
#include "recording/preshare.h"
#include "recording/sharing/facebookbeforeuploadview.h"
#include "recording/sharing/facebookuploadfinished.h"
#include "recording/sharing/ksxborderlabel.h"
#include "recording/sharing/sharebutton.h"
#include "recording/sharing/shareclosebutton.h"
#include "recording/sharing/sharelabel.h"
#include "recording/youtubeupload.h"
#include "recording/youtubeuploadfinished.h"
#include "stage/echopalappdelegate.h"
#include "stage/echopalviewcontroller.h"
#include "support/launchfixture.h"

#include <QAbstractButton>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTextLayout>

#include <cmath>
#include <memory>

namespace {

// Whether `text` in `font` fits `box` (laid out in lines when `wrap`); `why` says how not.
bool fits(const QString& text, const QFont& font, const QRectF& box, bool wrap, QString* why)
{
    const QFontMetricsF metrics(font);
    if (!wrap) {
        const double width = metrics.horizontalAdvance(text);
        if (width > box.width() + 0.5) {
            *why = QStringLiteral("%1 px wide in %2").arg(width).arg(box.width());
            return false;
        }
        if (metrics.height() > box.height() + 0.5) {
            *why = QStringLiteral("%1 px high in %2").arg(metrics.height()).arg(box.height());
            return false;
        }
        return true;
    }
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double height = 0;
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(box.width());
        height += metrics.lineSpacing();
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // A word cut in two to fit: wider than the box on its own.
    // A zero-width space offers a break where the text has no space (in an address).
    const QRegularExpression breaks(QStringLiteral("[ \\x{200B}]"));
    for (const QString& word : text.split(breaks, Qt::SkipEmptyParts)) {
        if (metrics.horizontalAdvance(word) > box.width() + 0.5) {
            *why = QStringLiteral("the word \"%1\" is wider than %2 px").arg(word).arg(box.width());
            return false;
        }
    }
    if (height - metrics.leading() > box.height() + 0.5) {
        *why = QStringLiteral("%1 lines, %2 px high in %3").arg(lines.size()).arg(height).arg(box.height());
        return false;
    }
    if (lines.size() > 1 && !lines.last().contains(QLatin1Char(' ')) && text.count(QLatin1Char(' ')) >= 2) {
        *why = QStringLiteral("the word \"%1\" wraps alone").arg(lines.last());
        return false;
    }
    return true;
}

// How many pixels of a 960 x 720 window one point of the stage takes at the layout in use (the
// window scales the stage to fill it both ways).
double windowPixelsPerPoint()
{
    const QSize stage = platform::Device::screenSize();
    return std::min(960.0 / stage.width(), 720.0 / stage.height());
}

// The height in pixels of a 960 x 720 window at which `font` is drawn.
double windowPixels(const QFont& font)
{
    return QFontInfo(font).pixelSize() * windowPixelsPerPoint();
}

// Every shown label and button under `root` whose text does not fit, as "name: text (why)"; with
// `leastPixels`, also every text (and every field one types into) drawn smaller than that in a
// 960 x 720 window.
QStringList overflows(QWidget* root, int* measured = nullptr, double leastPixels = 0)
{
    QStringList out;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(root)) {
            continue;
        }
        if (leastPixels > 0 &&
            (qobject_cast<QLineEdit*>(widget) != nullptr ||
             qobject_cast<QPlainTextEdit*>(widget) != nullptr) &&
            windowPixels(widget->font()) < leastPixels) {
            out << QStringLiteral("%1: typed text %2 px high")
                       .arg(widget->objectName())
                       .arg(windowPixels(widget->font()));
        }
        QString text;
        QFont font = widget->font();
        QRectF box = widget->rect();
        bool wrap = false;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (label->textFormat() == Qt::RichText ||
                (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()))) {
                continue;
            }
            text = label->text();
            box = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                 -label->margin());
            wrap = label->wordWrap();
            // The share screens' labels draw in a size of their own, shrunk to fit.
            if (auto* share = qobject_cast<ShareLabel*>(label)) {
                font = share->drawnFont();
            } else if (auto* heading = qobject_cast<KsxBorderLabel*>(label)) {
                font = heading->drawnFont();
            }
        } else if (auto* share = qobject_cast<ShareButton*>(widget)) {
            // Drawn in its own size, shrunk to fit the room it keeps for the title.
            text = share->text();
            font.setBold(true);
            font.setPointSizeF(share->titlePointSize());
            box = share->titleRect();
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            text = button->text();
        }
        if (text.isEmpty()) {
            continue;
        }
        if (measured) {
            ++*measured;
        }
        QString why;
        if (!fits(text, font, box, wrap, &why)) {
            out << QStringLiteral("%1: \"%2\" (%3)").arg(widget->objectName(), text, why);
        }
        if (leastPixels > 0 && windowPixels(font) < leastPixels) {
            out << QStringLiteral("%1: \"%2\" is %3 px high")
                       .arg(widget->objectName(), text)
                       .arg(windowPixels(font));
        }
    }
    return out;
}

// Checks the texts of `root`, `texts` of them at least (so that a screen that failed to build
// does not pass for one that fits), and with `leastPixels` their size in a 960 x 720 window.
void expectAllFit(QWidget* root, int texts = 1, double leastPixels = 0)
{
    int measured = 0;
    const QStringList wrong = overflows(root, &measured, leastPixels);
    EXPECT_GE(measured, texts) << root->objectName().toStdString();
    EXPECT_TRUE(wrong.isEmpty()) << root->objectName().toStdString() << ":\n"
                                 << wrong.join(QLatin1Char('\n')).toStdString();
}

// Text as large as the rest of the program's, in a 960 x 720 window.
constexpr double kReadablePixels = 14;

// The program's body text in a 960 x 720 window at the layout in use: an alert's message. Lines
// set apart as small print are held to it too, so that none is the smallest text on screen.
double bodyTextPixels()
{
    const int stagePixels = platform::Device::isTablet() ? platform::AlertView::kTabletTextPixels
                                                         : platform::AlertView::kPhoneTextPixels;
    return stagePixels * windowPixelsPerPoint() - 0.01;
}

// Every shown child of `panel` lies inside it: nothing is cut off at its edges. The close
// button alone is made to hang over the corner.
void expectInside(QWidget* panel)
{
    for (QWidget* child : panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->isVisibleTo(panel) && qobject_cast<ShareCloseButton*>(child) == nullptr) {
            EXPECT_TRUE(panel->rect().contains(child->geometry()))
                << panel->objectName().toStdString() << ": " << child->objectName().toStdString() << " at "
                << child->geometry().x() << "," << child->geometry().y() << " " << child->width() << "x"
                << child->height() << " in " << panel->width() << "x" << panel->height();
        }
    }
}

// WCAG's contrast ratio of two colours.
double contrast(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour in `image` inside `area` that differs most from `ground` (the ink of a text drawn
// there).
QColor inkOn(const QImage& image, const QRect& area, const QColor& ground)
{
    QColor ink = ground;
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (const double r = contrast(c, ground); r > best) {
                best = r;
                ink = c;
            }
        }
    }
    return ink;
}

class TextFitTest : public LaunchTest, public ::testing::WithParamInterface<platform::DeviceKind>
{
  protected:
    void SetUp() override
    {
        LaunchTest::SetUp();
        platform::Device::setKind(GetParam());
        // The program's own art: the share screens take their sizes from it.
        platform::Paths::setBundle(QStringLiteral(VELLUMCAST_BIN_DIR "/bundle"));
    }
    void TearDown() override
    {
        platform::Device::setKind(platform::DeviceKind::Tablet);
        LaunchTest::TearDown();
    }
};

TEST_P(TextFitTest, TheShareScreensTextsFit)
{
    YouTubeUpload youtube;
    youtube.loadViewWithDelegate(nullptr);
    expectAllFit(&youtube, 5);
    // With the line under the password, as it shows where no keyring takes it, the form reads as
    // the rest of the program.
    youtube.passwordNotice()->show();
    expectAllFit(&youtube, 6, bodyTextPixels());

    FacebookBeforeUploadView facebook;
    facebook.loadViewsWithDelegate(nullptr);
    expectAllFit(&facebook, 2);

    YouTubeUploadFinished uploaded;
    uploaded.loadViewWithDelegate(nullptr);
    expectAllFit(&uploaded, 4);

    FacebookUploadFinished posted;
    posted.loadViewsWithDelegate({}, {}, true);
    expectAllFit(&posted, 3, kReadablePixels);
    expectInside(&posted);

    FacebookBeforeUploadView comment;
    comment.loadViewsWithDelegate(nullptr);
    expectAllFit(&comment, 2, kReadablePixels);
    expectInside(&comment);

    Preshare menu(nullptr);
    expectAllFit(menu.view(), 5);
}

// The selected video of the gallery that does not play in place: its title and the button that
// opens its page.
TEST_P(TextFitTest, TheGallerysSelectedVideoReadsAndOffersItsPage)
{
    const int side = platform::Device::isTablet() ? 300 : 100;
    MediaPlayerView player;
    player.setObjectName("mediaPlayer");
    player.resize(side, side);
    auto media = std::make_shared<MediaInfo>();
    media->videoId = "v";
    media->title = "Quib at the fair";
    media->mediaUrl = "file:///nowhere.mp4";
    player.load(media);
    ASSERT_TRUE(player.showsPagePanel());
    // Shown as it is for a page the program cannot play.
    player.findChild<QWidget*>("btnOpenVideo")->show();
    player.show();
    QCoreApplication::processEvents();
    expectAllFit(&player, 2, kReadablePixels);
}

// An alert is a card that stands out from the darkened stage, in text as large as the rest.
TEST_P(TextFitTest, AlertsReadClearlyOverTheDimmedStage)
{
    QWidget stage;
    stage.setObjectName("stage");
    stage.resize(platform::Device::screenSize());
    stage.setAutoFillBackground(true);
    QPalette dark = stage.palette();
    dark.setColor(QPalette::Window, QColor(20, 30, 70)); // the studio wall
    stage.setPalette(dark);
    stage.show();
    platform::Application::shared().setKeyWindow(&stage);
    auto* alert = new platform::AlertView("No web browser", platform::Application::kNoBrowserMessage,
                                          "No thanks", {"Rate It!"});
    alert->setCopyableText("http://example.test/store/app?id=1&action=write-review");
    alert->show();
    QCoreApplication::processEvents();
    expectAllFit(alert, 4, kReadablePixels);

    const QImage shot = stage.grab().toImage();
    auto* panel = alert->findChild<QWidget*>("alertPanel");
    ASSERT_NE(panel, nullptr);
    const QRect card = panel->geometry().translated(alert->pos());
    const QColor ground = shot.pixelColor(card.center().x(), card.top() + 6);
    const QColor around = shot.pixelColor(card.left() - 10, card.center().y());
    EXPECT_GE(contrast(ground, around), 4.5) << "the card is lost on the stage";
    for (const char* name : {"alertTitle", "alertMessage"}) {
        auto* label = alert->findChild<QLabel*>(name);
        ASSERT_NE(label, nullptr) << name;
        const QRect area = QRect(label->mapTo(&stage, QPoint()), label->size());
        EXPECT_GE(contrast(inkOn(shot, area, ground), ground), 7.0) << name;
    }
    alert->dismissWithClickedButtonIndex(0);
    platform::Application::shared().setKeyWindow(nullptr);
}

// The feed dialog for a video's link reads as large as the alerts, and what the post will show
// stays inside its panel and the stage, before and while it is sent: a short post, and one with
// a long address and a long text (the video's description and the maker's promotion).
TEST_P(TextFitTest, TheFeedDialogReadsAsTheAlertsAndFitsTheStage)
{
    struct Case
    {
        const char* name;
        QString caption;
        QString description;
    };
    const Case cases[] = {
        {"short", "http://www.youtube.com/watch?v=Qb1x2y3z4w5", "Two anchors, one story."},
        {"long",
         "http://127.0.0.1:43817/"
         "watch?v=Qb1x2y3z4w5Qb1x2y3z4w5&feature=share&list=PLx9Qb1x2y3z4w5Qb1x2y3z4w5",
         "Two anchors, one story: Quib and Dorv read the evening news, and the desk answers back. Make "
         "your own news show with the free app and share it."},
    };
    QWidget stage;
    stage.setObjectName("stage");
    stage.resize(platform::Device::screenSize());
    stage.show();
    platform::Application::shared().setKeyWindow(&stage);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* dialog =
            new platform::SocialFeedDialog("Tonight on the desk", c.caption, c.description, {}, {});
        dialog->present();
        QCoreApplication::processEvents();
        for (const bool sending : {false, true}) {
            SCOPED_TRACE(sending ? "sending" : "before sending");
            if (sending) {
                dialog->setSending();
                QCoreApplication::processEvents();
            }
            expectAllFit(dialog, sending ? 7 : 6, bodyTextPixels());
            auto* panel = dialog->findChild<QWidget*>("socialFeedPanel");
            ASSERT_NE(panel, nullptr);
            expectInside(panel);
            const QRect onStage(panel->mapTo(&stage, QPoint()), panel->size());
            EXPECT_TRUE(stage.rect().contains(onStage))
                << onStage.x() << "," << onStage.y() << " " << onStage.width() << "x" << onStage.height();
        }
        dialog->close();
    }
    platform::Application::shared().setKeyWindow(nullptr);
}

// The names under the grid's icons read as the rest of the program's texts, a long one cut short
// rather than shrunk.
TEST_P(TextFitTest, TheGridsAppNamesRead)
{
    launch();
    const bool tablet = platform::Device::isTablet();
    for (const char* title : {"News Desk", "News Desk Pro"}) {
        SCOPED_TRACE(title);
        auto item = std::make_shared<KsxAppsGridItem>(QStringLiteral("ksxnewsdesk"));
        item->fillFromDictionary(QJsonObject{{"title", title}});
        KsxAppsGridItemView view(tablet ? QRect(0, 0, 180, 134) : QRect(0, 0, 94, 96), tablet);
        view.setObjectName("gridItem");
        view.setGridItem(item);
        expectAllFit(&view, 1, bodyTextPixels());
    }
}

TEST_P(TextFitTest, TheGridPageTitleFitsBesideTheCloseButton)
{
    launch();
    QJsonObject group{{"title", "More from the maker"}, {"apps", QJsonArray()}};
    const auto parsed = std::make_shared<KsxAppsGridGroup>(group, QString());
    KsxAppsGridTableViewController page(0, parsed, platform::Device::isTablet());
    expectAllFit(&page);
}

TEST_P(TextFitTest, TheStageTextsFit)
{
    launch();
    advance(8.0);
    EchopalViewController* stage = delegate->getMainViewController();
    ASSERT_NE(stage, nullptr);
    stage->countDownLabel()->setText(QStringLiteral("10"));
    expectAllFit(stage->view());
}

// The countdown sits in the record button's ring, where it covers none of the stage's buttons,
// the gallery button below it among them.
TEST_P(TextFitTest, TheCountdownCoversNoButton)
{
    launch();
    advance(8.0);
    EchopalViewController* stage = delegate->getMainViewController();
    ASSERT_NE(stage, nullptr);
    QWidget* root = stage->view();
    // The gallery button shows once the maker's lists are in; here it is shown by hand.
    auto* media = root->findChild<QWidget*>("btnMedia");
    ASSERT_NE(media, nullptr);
    media->show();
    QLabel* countdown = stage->countDownLabel();
    countdown->setText(QStringLiteral("10"));
    ASSERT_TRUE(countdown->isVisibleTo(root));
    const QRect drawn(countdown->mapTo(root, QPoint()), countdown->size());
    auto* record = root->findChild<QAbstractButton*>("recordVideoButton");
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->geometry().contains(drawn)) << "in the ring";
    int others = 0;
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (button == record || !button->isVisibleTo(root) || button->isAncestorOf(countdown)) {
            continue;
        }
        ++others;
        const QRect place(button->mapTo(root, QPoint()), button->size());
        EXPECT_FALSE(place.intersects(drawn)) << button->objectName().toStdString();
    }
    EXPECT_GE(others, 2);
    EXPECT_GE(windowPixels(countdown->font()), 20);
}

// The about page reads on an opaque sheet, in a size meant for reading, clear of the close button
// and of the sheet's edges.
TEST_P(TextFitTest, TheAboutPageIsClearOfItsCloseButtonAndOpaque)
{
    launch();
    KestrixAboutViewController about;
    QWidget* root = about.view();
    auto* sheet = root->findChild<QWidget*>("aboutSheet");
    auto* page = root->findChild<QTextBrowser*>("aboutPage");
    auto* close = root->findChild<QWidget*>("btnAboutClose");
    ASSERT_TRUE(sheet && page && close);
    EXPECT_TRUE(sheet->autoFillBackground());
    EXPECT_EQ(sheet->palette().color(QPalette::Window).alpha(), 255);
    EXPECT_EQ(sheet->graphicsEffect(), nullptr);
    for (QWidget* child : sheet->findChildren<QWidget*>()) {
        EXPECT_EQ(child->graphicsEffect(), nullptr) << child->objectName().toStdString();
    }
    EXPECT_FALSE(page->geometry().intersects(close->geometry()));
    EXPECT_GE(page->x(), 10);
    EXPECT_GE(page->y(), 10);
    EXPECT_GE(page->document()->defaultFont().pixelSize(), platform::Device::isTablet() ? 20 : 14);
}

// A simulated full-screen ad covers the window in its own pixels; its close button is the one
// way out, so it reads as the rest of the program's text does, and shows all of its word.
TEST_P(TextFitTest, TheSimulatedAdsCloseButtonReadsInAWindowOf960By720)
{
    QWidget window;
    window.resize(960, 720);
    window.show();
    auto* ad =
        new platform::SimulatedAdScreen(&window, "chartboost", "interstitial", QSize(1024, 768), 0, {});
    QCoreApplication::processEvents();
    auto* close = ad->findChild<QAbstractButton*>("simulatedAdClose");
    ASSERT_NE(close, nullptr);
    EXPECT_GE(QFontInfo(close->font()).pixelSize(), kReadablePixels);
    EXPECT_GE(close->width(), QFontMetricsF(close->font()).horizontalAdvance(close->text()));
    EXPECT_TRUE(window.rect().contains(close->geometry()));
    ad->dismiss(false);
}

INSTANTIATE_TEST_SUITE_P(Layouts, TextFitTest,
                         ::testing::Values(platform::DeviceKind::Tablet, platform::DeviceKind::Phone),
                         [](const auto& info) {
                             return info.param == platform::DeviceKind::Tablet ? std::string("Tablet")
                                                                               : std::string("Phone");
                         });

} // namespace
