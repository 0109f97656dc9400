// What a share posts is the user's comment and the promotion's footer set apart, never run
// together, and never with a separator hanging off either alone.

#include "recording/sharing/commentwithfooter.h"

#include <gtest/gtest.h>

TEST(CommentWithFooter, TheCommentAndTheFooterAreSetApartOnlyWhereTheyWouldRunTogether)
{
    const struct
    {
        QString comment, footer;
        QChar separator;
        QString posted;
    } cases[] = {
        {"Two anchors", "Made with News Desk.\nGet it free!", '\n',
         "Two anchors\nMade with News Desk.\nGet it free!"},
        {"Two anchors", "Made with News Desk. Get it free!", ' ',
         "Two anchors Made with News Desk. Get it free!"},
        {"", "Made with News Desk.", '\n', "Made with News Desk."},
        {"Two anchors", "", '\n', "Two anchors"},
        {"", "", '\n', ""},
        // Already set apart by the user, or by the footer itself.
        {"Two anchors\n", "Made with News Desk.", '\n', "Two anchors\nMade with News Desk."},
        {"Two anchors. ", "Made with News Desk.", ' ', "Two anchors. Made with News Desk."},
        {"Two anchors", " Made with News Desk.", '\n', "Two anchors Made with News Desk."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.comment + "|" + c.footer).toStdString());
        EXPECT_EQ(commentWithFooter(c.comment, c.footer, c.separator).toStdString(), c.posted.toStdString());
    }
}
