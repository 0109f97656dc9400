// Every text drawn on the program's screens fits the frame it is drawn in, at both layouts:
// each shown label and button is measured with its font against its own rectangle, so a title
// that runs under a neighbour or out of its box is caught here and not by a user.

#include "ksx/ksxappsgridgroup.h"
#include "ksx/ksxappsgridtableviewcontroller.h"
#include "platform/foundation/paths.h"
#include "platform/ui/device.h"
#include "promo/kestrixaboutviewcontroller.h"
#include "recording/preshare.h"
#include "recording/sharing/facebookbeforeuploadview.h"
#include "recording/sharing/facebookuploadfinished.h"
#include "recording/sharing/ksxborderlabel.h"
#include "recording/sharing/sharebutton.h"
#include "recording/sharing/sharelabel.h"
#include "recording/youtubeupload.h"
#include "recording/youtubeuploadfinished.h"
#include "stage/echopalappdelegate.h"
#include "stage/echopalviewcontroller.h"
#include "support/launchfixture.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QTextBrowser>
#include <QTextLayout>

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
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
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

// Every shown label and button under `root` whose text does not fit, as "name: text (why)".
QStringList overflows(QWidget* root, int* measured = nullptr)
{
    QStringList out;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(root)) {
            continue;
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
    }
    return out;
}

// Checks the texts of `root`, `texts` of them at least (so that a screen that failed to build
// does not pass for one that fits).
void expectAllFit(QWidget* root, int texts = 1)
{
    int measured = 0;
    const QStringList wrong = overflows(root, &measured);
    EXPECT_GE(measured, texts) << root->objectName().toStdString();
    EXPECT_TRUE(wrong.isEmpty()) << root->objectName().toStdString() << ":\n"
                                 << wrong.join(QLatin1Char('\n')).toStdString();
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

    FacebookBeforeUploadView facebook;
    facebook.loadViewsWithDelegate(nullptr);
    expectAllFit(&facebook, 2);

    YouTubeUploadFinished uploaded;
    uploaded.loadViewWithDelegate(nullptr);
    expectAllFit(&uploaded, 4);

    FacebookUploadFinished posted;
    posted.loadViewsWithDelegate({}, {}, true);
    expectAllFit(&posted, 3);

    Preshare menu(nullptr);
    expectAllFit(menu.view(), 5);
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

INSTANTIATE_TEST_SUITE_P(Layouts, TextFitTest,
                         ::testing::Values(platform::DeviceKind::Tablet, platform::DeviceKind::Phone),
                         [](const auto& info) {
                             return info.param == platform::DeviceKind::Tablet ? std::string("Tablet")
                                                                               : std::string("Phone");
                         });

} // namespace
