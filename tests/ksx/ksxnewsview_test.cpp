// The news splash: the server's title is one line whose font shrinks until it fits its label.

#include "ksx/ksxnewsviewcontroller.h"

#include <QFontMetrics>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

TEST(KsxNewsViewController, TheTitleShrinksToFitItsLabel)
{
    struct Case
    {
        QString title;
        bool shrinks;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("News"), false},
        {QStringLiteral("New app out now, free this week only!"), true},
        {QStringLiteral("A title far too long for any splash to show in one line at its size"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        auto item = std::make_shared<KsxNewsItem>();
        item->newsTitle = c.title;
        KsxNewsViewController controller(item, nullptr);
        controller.loadView();
        auto* title = controller.view()->findChild<QLabel*>(QStringLiteral("newsTitle"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), c.title);
        EXPECT_LE(QFontMetrics(title->font()).horizontalAdvance(c.title), title->width());
        EXPECT_EQ(title->font().pixelSize() < 36, c.shrinks);
    }
}

} // namespace
