/*
 * Tests NewsletterController's choice of when to ask for a newsletter subscription, and the
 * ask-and-mail flow that follows. The controller keeps its state in a property-list letter file
 * holding askCount, askDate and, once a mail goes out, code. hasUserSubscribedToNewsletter weighs
 * that file together with the grid and mail availability. The fixture acts as the NewsletterHost,
 * counts didCloseNewsletterSubscription, and scopes the controller as shared for each test. answer
 * presses a button on the question alert, then dismisses whatever alerts the mail result produced.
 */
#include "promotestsupport.h"

#include "platform/foundation/propertylist.h"
#include "promo/newslettercontroller.h"

#include <QDateTime>
#include <QTimeZone>

using namespace promotest;

namespace {

class NewsletterTest : public PromoTest, public NewsletterHost
{
  protected:
    void SetUp() override
    {
        PromoTest::SetUp();
        loadGrid();
    }
    void didCloseNewsletterSubscription() override { ++closed; }
    void writeLetter(const QVariantMap& letter)
    {
        ASSERT_TRUE(platform::PropertyList::writeFile(NewsletterController::letterFilePath(), letter));
    }
    // Builds a UTC date the given number of days before the virtual clock's now. It takes the
    // clock value plus a fixed offset, subtracts days in seconds, and converts the result to
    // milliseconds.
    QDateTime daysAgo(double days)
    {
        return QDateTime::fromMSecsSinceEpoch(
            static_cast<qint64>((env.clock.now() + 978307200.0 - days * 86400) * 1000), Qt::UTC);
    }
    // Answers the question with the button, then lets the mail's answer and its alert pass.
    void answer(int button)
    {
        ASSERT_EQ(alerts().size(), 1);
        ASSERT_EQ(alerts()[0]->tag(), NewsletterController::kQuestionTag);
        alerts()[0]->dismissWithClickedButtonIndex(button);
        // settle lets the mail result arrive. Any resulting alert is dismissed with its first
        // button, and the longer settle then lets later scheduled work run.
        settle();
        for (platform::AlertView* alert : alerts())
            alert->dismissWithClickedButtonIndex(0);
        settle(0.6);
    }

    NewsletterController newsletter;
    // The scope is declared after newsletter, so it is built after the controller and destroyed
    // before it.
    platform::ScopedShared<NewsletterController> scope{newsletter};
    int closed = 0;
};

TEST_F(NewsletterTest, WhenTheQuestionIsDue)
{
    struct Case
    {
        const char* name;
        QJsonObject grid;
        bool canMail;
        std::optional<QVariantMap> letter;
        bool dontAsk;
    };
    // 1.9 days ago falls inside the two-day wait and 2.0 days sits at its edge. The pair pins the
    // boundary: only the older date allows a second question.
    const QDateTime recent = daysAgo(1.9);
    const QDateTime old = daysAgo(2.0);
    // dontAsk is the expected return of hasUserSubscribedToNewsletter; true means the question is
    // not due. A letter missing askCount still lets the question be asked.
    const std::vector<Case> cases = {
        {"no letter yet", {}, true, std::nullopt, false},
        {"no address in the grid", {{"subscriptionEmail", QJsonValue::Null}}, true, std::nullopt, true},
        {"the server says subscribed", {{"subscribed", "true"}}, true, std::nullopt, true},
        {"no mail on this machine", {}, false, std::nullopt, true},
        {"asked once, recently", {}, true, QVariantMap{{"askCount", 1}, {"askDate", recent}}, true},
        {"asked once, two days ago", {}, true, QVariantMap{{"askCount", 1}, {"askDate", old}}, false},
        {"asked twice", {}, true, QVariantMap{{"askCount", 2}, {"askDate", old}}, true},
        {"a code was sent",
         {},
         true,
         QVariantMap{{"askCount", 1}, {"askDate", old}, {"code", "tknabc"}},
         true},
        {"a letter without a count", {}, true, QVariantMap{{"askDate", old}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadGrid(c.grid);
        mail.setCanSendMail(c.canMail);
        // The letter file is removed before each case so one case's letter cannot affect the next.
        QFile::remove(NewsletterController::letterFilePath());
        if (c.letter)
            writeLetter(*c.letter);
        EXPECT_EQ(newsletter.hasUserSubscribedToNewsletter(), c.dontAsk);
    }
}

TEST_F(NewsletterTest, TwoNosThenNeverAgain)
{
    // A false return means the controller chose to ask and showed the question alert.
    EXPECT_FALSE(newsletter.checkIfUserHasSubscribedToNewsletter(this));
    EXPECT_TRUE(newsletter.didShowNewsletterAlert());
    // Button 0 declines: askCount becomes 1 and the host is told the flow closed.
    answer(0);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(NewsletterController::readLetter()->value("askCount").toInt(), 1);
    EXPECT_TRUE(newsletter.hasUserSubscribedToNewsletter()) << "not again within two days";

    // After two days in seconds the second question is due. After the second no, a count of 2
    // stops every later ask.
    env.clock.advance(172800);
    EXPECT_FALSE(newsletter.checkIfUserHasSubscribedToNewsletter(this));
    answer(0);
    EXPECT_EQ(NewsletterController::readLetter()->value("askCount").toInt(), 2);
    env.clock.advance(10 * 172800);
    EXPECT_TRUE(newsletter.hasUserSubscribedToNewsletter());
    // Each refusal is logged with its question number.
    EXPECT_EQ(eventValues("SubscribeToNewsletter", "subscribeMenu"), (QStringList{"no 1", "no 2"}));
    EXPECT_TRUE(mail.messages().isEmpty());
}

TEST_F(NewsletterTest, YesAndASentMailSubscribeWithTheToken)
{
    newsletter.checkIfUserHasSubscribedToNewsletter(this);
    // Button 1 accepts. After the mail is sent the count is 2, so the question does not return.
    answer(1);
    ASSERT_EQ(mail.messages().size(), 1);
    const platform::MailMessage& message = mail.messages()[0];
    EXPECT_EQ(message.toRecipients, QStringList{"newsletter@example.com"});
    EXPECT_EQ(message.subject, "Subscribe me");
    // getNewCode must give the same token that went into the mail body and the letter.
    const QString token = NewsletterController::getNewCode();
    EXPECT_EQ(token.size(), 43);
    EXPECT_TRUE(token.startsWith("tkn"));
    EXPECT_EQ(message.body, "Please subscribe me to the newsletter." + token);
    EXPECT_FALSE(message.bodyIsHTML);

    const auto letter = NewsletterController::readLetter();
    EXPECT_EQ(letter->value("askCount").toInt(), 2);
    EXPECT_EQ(letter->value("code").toString(), token);
    EXPECT_EQ(eventValues("SubscribeToNewsletter", "subscribeMenu"), QStringList{"subscribe 1"});
    // The question number is logged with a leading space.
    EXPECT_EQ(eventValues("SubscribeToNewsletterMailSent", "questionNum"), QStringList{" 1"});
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(newsletter.hasUserSubscribedToNewsletter());
}

TEST_F(NewsletterTest, MailResultsAreRecorded)
{
    struct Case
    {
        platform::MailComposeResult result;
        int askCount;
        bool hasCode;
        const char* alert;
    };
    // Cancelled keeps the count at 1 with no code and no alert. Failed alerts with the error text
    // and also stores no code. Saved counts as sent, raising the count to 2 and storing a code.
    for (const Case& c :
         {Case{platform::MailComposeResult::Cancelled, 1, false, nullptr},
          Case{platform::MailComposeResult::Failed, 1, false, "Mail was not sent. Error: disk full"},
          Case{platform::MailComposeResult::Saved, 2, true, "Mail was saved to drafts folder."}}) {
        QFile::remove(NewsletterController::letterFilePath());
        mail.setResult(c.result, "disk full");
        // The dialog is shown directly with 0 as its question number, and button 1 accepts, which
        // opens the mail composer.
        newsletter.showNewsletterSubscribeDialog(this, 0);
        alerts()[0]->dismissWithClickedButtonIndex(1);
        settle();
        if (c.alert) {
            ASSERT_EQ(alerts().size(), 1);
            EXPECT_EQ(alerts()[0]->message(), c.alert);
            alerts()[0]->dismissWithClickedButtonIndex(0);
        } else {
            EXPECT_TRUE(alerts().isEmpty());
        }
        settle(0.6);
        const auto letter = NewsletterController::readLetter();
        EXPECT_EQ(letter->value("askCount").toInt(), c.askCount);
        EXPECT_EQ(letter->contains("code"), c.hasCode);
    }
    // closed rises once per case, whatever the mail result.
    EXPECT_EQ(closed, 3) << "the stage gets its show back every time";
}

TEST_F(NewsletterTest, FromTheAboutScreenTheFileDoesNotStopTheQuestion)
{
    // A letter that would normally stop the question is written, yet showing the dialog with -1
    // asks anyway. With the grid's subject and body keys null, the default subject and body text
    // are used.
    writeLetter({{"askCount", 2}, {"askDate", daysAgo(0)}});
    loadGrid({{"news_subject", QJsonValue::Null}, {"news_body", QJsonValue::Null}});
    newsletter.showNewsletterSubscribeDialog(this, -1);
    answer(1);
    ASSERT_EQ(mail.messages().size(), 1);
    EXPECT_EQ(mail.messages()[0].subject, "I subscribe to the Chumline Newsletter");
    EXPECT_TRUE(mail.messages()[0].body.startsWith(
        "Notify me about new apps and other fun stuff from Kestrix.\n\nSubscription token: tkn"));
    EXPECT_EQ(eventValues("SubscribeToNewsletter", "subscribeMenu"), QStringList{"subscribe about"});
    EXPECT_EQ(eventValues("SubscribeToNewsletterMailSent", "questionNum"), QStringList{" about"});
}

TEST_F(NewsletterTest, NoMailProgramEndsTheFlowWithAnAlert)
{
    newsletter.showNewsletterSubscribeDialog(this, -1);
    // Mail is disabled after the dialog appears but before the yes button is pressed, so
    // availability is checked when the answer is given.
    mail.setCanSendMail(false);
    alerts()[0]->dismissWithClickedButtonIndex(1);
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts()[0]->message(), "Cannot send email, your email client is not configured.");
    EXPECT_EQ(closed, 1) << "the stage is not left paused";
}

} // namespace
