// The promotion screens through the stage driver against the stand-in server: the apps grid
// paged through, its store links and the tell-a-friend mail, the about screen, the news splash
// at the second launch, and the newsletter question after the fight.

#include "driverrun.h"
#include "ksx/ksxtestsupport.h"

#include <QImage>
#include <QTemporaryDir>

namespace {

using driverrun::select;

class PromoScene : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(server.isRunning()); }
    driverrun::DriverRun run(const QString& script, const QString& name)
    {
        return driverrun::drive(script, dir.path() + "/" + name,
                                {"--api-host", server.primary, "--fallback-host", server.fallback, "--home",
                                 dir.path() + "/home", "--seed", "1"});
    }
    std::vector<driverrun::Event> trace(const QString& name)
    {
        return driverrun::readTrace(dir.path() + "/" + name + "/trace.jsonl");
    }
    QStringList analytics(const QString& name, const QString& event, const QString& key)
    {
        QStringList out;
        for (const QJsonObject& o : jsonLines(dir.path() + "/" + name + "/analytics.jsonl")) {
            if (o["event"].toString() == event)
                out << o["args"].toObject()[key].toString();
        }
        return out;
    }
    // The mails in the outbox, as text.
    QStringList outbox()
    {
        QStringList mails;
        for (const QString& path : driverrun::filesUnder(dir.path() + "/home", "*.eml")) {
            mails << QString::fromUtf8(driverrun::readBytes(path));
        }
        return mails;
    }

    ksxtest::MakerApi server;
    QTemporaryDir dir;
};

TEST_F(PromoScene, GridAboutAndNewsletter)
{
    const auto first = run("1.0 tap alertButton0\n"
                           "12.0 tap btnGrid\n"
                           "13.0 screenshot grid1.png\n"
                           "13.5 tap btnGridForward\n"
                           "14.0 screenshot grid2.png\n"
                           "14.5 tap btnGridBack\n"
                           "15.0 tap gridGift_ksxnewsdesk\n"
                           "16.5 tap alertButton0\n"
                           "17.0 tap btnGridClose\n"
                           "17.5 tap btnGrid\n"
                           "18.0 tap gridIcon_ksxalpha\n"
                           "19.0 tap aboutButton\n"
                           "19.5 screenshot about.png\n"
                           "20.0 tap btnAboutClose\n"
                           "21.0 press btnFight\n"
                           "21.1 release btnFight\n"
                           "40.0 tap alertButton0\n"
                           "45.0 quit\n",
                           "first");
    ASSERT_EQ(first.exitCode, 0) << first.stdErr.toStdString();
    const auto events = trace("first");
    // Two pages seen, each announced; closed with its button.
    EXPECT_EQ(analytics("first", "GridPageShown", "group"),
              (QStringList{"featured", "games", "featured", "featured"}));
    EXPECT_EQ(analytics("first", "GridClose", "").size(), 1);
    EXPECT_TRUE(QFile::exists(dir.path() + "/first/grid1.png"));
    EXPECT_TRUE(QFile::exists(dir.path() + "/first/grid2.png"));
    // An app of the grid opens its store address and closes the grid.
    EXPECT_EQ(select(events, "url-opened", 18, 18.1,
                     {QStringLiteral("http://%1/store/app?id=100000003").arg(server.primary)})
                  .size(),
              1u);
    EXPECT_EQ(select(events, "screen-closed", 18, 18.1, {"AppsGrid"}).size(), 1u);
    // The gift of this free app wrote the tell-a-friend mail.
    const QStringList mails = outbox();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_TRUE(mails[0].contains("Subject: Check out News Desk Free"));
    // The about screen opened and closed; the stage was given back each time.
    EXPECT_EQ(select(events, "screen-shown", 19, 19.1, {"About"}).size(), 1u);
    EXPECT_EQ(select(events, "service-closed", 20, 20.1, {"about"}).size(), 1u);
    // After the fight, the newsletter question.
    ASSERT_EQ(select(events, "alert-shown", 21, 40, {"Subscribe to Chumline Newsletter?"}).size(), 1u);
    EXPECT_EQ(analytics("first", "SubscribeToNewsletter", "subscribeMenu"), QStringList{"no 1"});

    // The next launch: the grid's news as a splash; its action opens its link. The newsletter
    // question is not asked again within two days of a "NO".
    const auto second = run("1.0 tap alertButton0\n"
                            "6.0 screenshot news.png\n"
                            "6.5 tap btnNewsAction\n"
                            "7.5 press btnFight\n"
                            "7.6 release btnFight\n"
                            "30.0 quit\n",
                            "second");
    ASSERT_EQ(second.exitCode, 0) << second.stdErr.toStdString();
    const auto later = trace("second");
    EXPECT_EQ(select(later, "screen-shown", 0, 6.5, {"NewsSplash"}).size(), 1u);
    EXPECT_EQ(select(later, "url-opened", 6.5, 6.6,
                     {QStringLiteral("http://%1/store/app?id=100000007").arg(server.primary)})
                  .size(),
              1u);
    EXPECT_EQ(analytics("second", "NewsScreen", "selected"), QStringList{"download ksxgamma"});
    EXPECT_TRUE(select(later, "alert-shown", 0, 30, {"Subscribe to Chumline Newsletter?"}).empty());
}

TEST_F(PromoScene, YesToTheNewsletterWritesTheSubscriptionMail)
{
    const auto first = run("1.0 tap alertButton0\n"
                           "12.0 press btnFight\n"
                           "12.1 release btnFight\n"
                           "40.0 quit\n",
                           "ask");
    ASSERT_EQ(first.exitCode, 0);
    const auto asked = select(trace("ask"), "alert-shown", 12, 40, {"Subscribe to Chumline Newsletter?"});
    ASSERT_EQ(asked.size(), 1u);
    const double t = asked[0].t;
    // The second launch brings the grid's news as a splash first; the question waits for a
    // stage no screen covers.
    const auto answer = run(QStringLiteral("1.0 tap alertButton0\n"
                                           "6.5 tap btnNewsClose\n"
                                           "12.0 press btnFight\n"
                                           "12.1 release btnFight\n"
                                           "%1 tap alertButton1\n"
                                           "%2 tap alertButton0\n"
                                           "%3 quit\n")
                                .arg(t + 0.5)
                                .arg(t + 1.5)
                                .arg(t + 3),
                            "yes");
    // The same home: the first "NO"-less question was left unanswered, so it comes again.
    ASSERT_EQ(answer.exitCode, 0) << answer.stdErr.toStdString();
    const QStringList mails = outbox();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_TRUE(mails[0].contains("To: newsletter@example.com"));
    EXPECT_TRUE(mails[0].contains("Subject: Subscribe me"));
    // The plain body is base64 in the message.
    const QString mail = QString(mails[0]).remove(QLatin1Char('\r'));
    const qsizetype start = mail.indexOf("base64\n\n");
    ASSERT_GE(start, 0);
    const QString encoded = mail.mid(start + 8, mail.indexOf("\n--", start) - start - 8);
    const QString body = QString::fromUtf8(QByteArray::fromBase64(encoded.toLatin1()));
    EXPECT_TRUE(body.startsWith("Please subscribe me to the newsletter.tkn")) << body.toStdString();
    EXPECT_EQ(body.size(), QStringLiteral("Please subscribe me to the newsletter.").size() + 43);
    EXPECT_EQ(analytics("yes", "SubscribeToNewsletter", "subscribeMenu"), QStringList{"subscribe 1"});
}

TEST_F(PromoScene, NoQuestionComesOverTheShareMenuOfARecordingTheFightEnded)
{
    // The recording runs through the fight; the end of the difficulties stops it and puts the
    // share menu up. The newsletter question would cover the menu and restart the stage under it.
    const auto r = run("1.0 tap alertButton0\n"
                       "8.0 tap recordVideoButton\n"
                       "9.0 press btnFight\n"
                       "9.1 release btnFight\n"
                       "35.0 quit\n",
                       "recorded");
    ASSERT_EQ(r.exitCode, 0) << r.stdErr.toStdString();
    const auto events = trace("recorded");
    const auto stopped = select(events, "recording-stop", 9, 35);
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(select(events, "screen-shown", stopped[0].t, stopped[0].t + 0.1, {"preshare"}).size(), 1u);
    EXPECT_TRUE(select(events, "alert-shown", 9, 35, {"Subscribe to Chumline Newsletter?"}).empty());
    EXPECT_TRUE(select(events, "service-shown", 9, 35, {"newsletter"}).empty());
}

TEST_F(PromoScene, ANewsPictureThatArrivesDuringTheIntroWaitsForItsEnd)
{
    // The first launch stores the grid's news, but its picture does not come.
    server.rule(server.primary, "/img/news/*", {{"status", "404"}});
    ASSERT_EQ(run("1.0 tap alertButton0\n8 quit\n", "first").exitCode, 0);
    server.control(server.primary, "/__ctl/reset");
    // The next launch asks for it again at once; it arrives while the intro plays.
    const auto second = run("1.0 tap alertButton0\n"
                            "3.0 screenshot intro.png\n"
                            "12.0 quit\n",
                            "second");
    ASSERT_EQ(second.exitCode, 0) << second.stdErr.toStdString();
    const auto events = trace("second");
    const auto introEnd = select(events, "animation-finish", 0, 12, {"app_intro"});
    ASSERT_EQ(introEnd.size(), 1u) << "the intro plays to its end";
    const auto ready = select(events, "news-ready", 0, 12);
    ASSERT_EQ(ready.size(), 1u);
    ASSERT_LT(ready[0].t, introEnd[0].t) << "this scene needs the picture during the intro";
    const auto shown = select(events, "screen-shown", 0, 12, {"NewsSplash"});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_GE(shown[0].t, introEnd[0].t);
}

TEST_F(PromoScene, TwoFightsInOneRunAskTheNewsletterQuestionOnceAndBringNoPromoAfterIt)
{
    const auto r = run("1.0 tap alertButton0\n"
                       "8.0 press btnFight\n"
                       "8.1 release btnFight\n"
                       "20.0 tap alertButton0\n"
                       "22.0 press btnFight\n"
                       "22.1 release btnFight\n"
                       "40.0 screenshot after.png\n"
                       "40.5 quit\n",
                       "fights");
    ASSERT_EQ(r.exitCode, 0) << r.stdErr.toStdString();
    const auto events = trace("fights");
    ASSERT_EQ(select(events, "animation-finish", 8, 40, {"technical_difficulties"}).size(), 2u)
        << "two fights";
    const auto asked = select(events, "alert-shown", 8, 40, {"Subscribe to Chumline Newsletter?"});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_LT(asked[0].t, 20.0);
    EXPECT_TRUE(select(events, "alert-shown", 8, 40.5, {"Watch our new promo clip?"}).empty());
    EXPECT_TRUE(select(events, "service-shown", 20, 40.5, {"promo alert"}).empty());
    EXPECT_EQ(analytics("fights", "SubscribeToNewsletter", "subscribeMenu"), QStringList{"no 1"});
}

TEST_F(PromoScene, TheNewsTitleKeepsAllItsLettersInAScaledWindow)
{
    // The window draws the stage scaled (960 x 720 for the tablet's 1024 x 768); the title's
    // shadow once cut its first letter and its top.
    ASSERT_EQ(run("1.0 tap alertButton0\n8 quit\n", "first").exitCode, 0);
    const auto second =
        driverrun::drive("1.0 tap alertButton0\n6.0 screenshot news.png\n7 quit\n", dir.path() + "/second",
                         {"--api-host", server.primary, "--fallback-host", server.fallback, "--home",
                          dir.path() + "/home", "--seed", "1", "--window", "960x720"});
    ASSERT_EQ(second.exitCode, 0) << second.stdErr.toStdString();
    ASSERT_EQ(select(trace("second"), "screen-shown", 0, 6, {"NewsSplash"}).size(), 1u);
    const QImage shot(dir.path() + "/second/news.png");
    ASSERT_EQ(shot.size(), QSize(960, 720));
    // The title's label at the stage's (282, 355, 381 x 47), scaled by 0.9375.
    const auto ink = [&](const QRect& r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                n += std::abs(c.red() - 24) + std::abs(c.green() - 64) + std::abs(c.blue() - 96) < 60;
            }
        return n;
    };
    EXPECT_GT(ink(QRect(264, 333, 24, 44)), 20);   // the first letter
    EXPECT_GT(ink(QRect(264, 333, 357, 18)), 100); // the line's upper half
}

} // namespace
