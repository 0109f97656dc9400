// The video gallery against the stand-in server through the stage driver: lists from the grid,
// thumbnails, a clip playing in its cell, likes kept across launches, and signed reports that
// wait for the server when it is down.

#include "driverrun.h"
#include "ksx/ksxtestsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

using driverrun::drive;

class GalleryScene : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(server.isRunning()); }
    driverrun::DriverRun run(const QString& script, const QString& name, const QStringList& extra = {})
    {
        return drive(script, dir.path() + "/" + name,
                     QStringList{"--api-host", server.primary, "--fallback-host", server.fallback, "--home",
                                 dir.path() + "/home", "--seed", "1"} +
                         extra);
    }
    std::vector<driverrun::Event> trace(const QString& name)
    {
        return driverrun::readTrace(dir.path() + "/" + name + "/trace.jsonl");
    }
    int reportsAccepted()
    {
        int count = 0;
        for (const QJsonValue& request : server.requests(server.primary)) {
            if (request["path"].toString() == "/rest/Chumline/v1/video/report-event/YouTube/")
                ++count;
        }
        return count;
    }

    ksxtest::MakerApi server;
    QTemporaryDir dir;
};

// Opening, playing, liking, the My tab, and the like still there at the next launch.
TEST_F(GalleryScene, APlayedAndLikedVideoIsKept)
{
    // A thumbnail the server no longer has takes its video out of the gallery.
    server.rule(server.primary, "/thumbs/vid0003.jpg", {{"status", "404"}});
    const auto first = run("1.0 tap alertButton0\n"
                           "12.0 tap btnMedia\n"
                           "13.0 tap mediaCell0\n"
                           "15.0 tap btnPromoNo\n"
                           "15.5 tap btnLike\n"
                           "16.0 tap btnNew\n"
                           "16.5 screenshot new.png\n"
                           "17.0 tap btnMy\n"
                           "17.5 screenshot my.png\n"
                           "18.0 tap btnCloseGallery\n"
                           "19.0 quit\n",
                           "first");
    ASSERT_EQ(first.exitCode, 0) << first.stdErr.toStdString();
    const auto events = trace("first");
    EXPECT_EQ(driverrun::select(events, "screen-shown", 0, 100, {"MediaPreview"}).size(), 1u);
    EXPECT_EQ(driverrun::select(events, "video-playing", 13, 15, {"vid0001"}).size(), 1u);
    EXPECT_EQ(driverrun::select(events, "screen-closed", 18, 18.1, {"MediaPreview"}).size(), 1u);
    EXPECT_GE(server.hits(server.primary, "/thumbs/vid0001.jpg"), 1);
    // Closing sent the like, signed: the server checks the signature and answers 200.
    EXPECT_EQ(reportsAccepted(), 1);

    // The next launch still has it on the My tab, and the New tab lost the video whose
    // thumbnail was gone.
    // The second launch offers the grid's news first.
    const auto second = run("1.0 tap alertButton0\n"
                            "6.0 tap btnNewsClose\n"
                            "12.0 tap btnMedia\n"
                            "13.0 tap btnMy\n"
                            "13.5 tap mediaCell0\n"
                            "14.0 tap btnNew\n"
                            "15.0 quit\n",
                            "second");
    ASSERT_EQ(second.exitCode, 0) << second.stdErr.toStdString();
    EXPECT_EQ(driverrun::select(trace("second"), "video-playing", 13.5, 14, {"vid0001"}).size(), 1u);
}

// A report held for 3 s and confirmed leaves the gallery and reaches the server; with the server
// down it waits and goes out at the next opening.
TEST_F(GalleryScene, AReportWaitsForTheServerAndGoesOutSigned)
{
    // The server does not answer before the program has gone: the reset below ends the wait.
    server.rule(server.primary, "/rest/Chumline/v1/video/report-event/YouTube/", {{"delay_ms", "120000"}});
    const auto first = run("1.0 tap alertButton0\n"
                           "12.0 tap btnMedia\n"
                           "13.0 tap mediaCell0\n"
                           "15.0 tap btnPromoNo\n"
                           "15.5 press btnFlag\n"
                           "18.6 release btnFlag\n"
                           "19.0 tap alertButton1\n"
                           "19.5 tap btnCloseGallery\n"
                           "20.0 quit\n",
                           "report");
    ASSERT_EQ(first.exitCode, 0) << first.stdErr.toStdString();
    const auto events = trace("report");
    EXPECT_EQ(driverrun::select(events, "alert-shown", 18.4, 18.6,
                                {"Do you want to report this video as inappropriate?"})
                  .size(),
              1u);
    EXPECT_TRUE(driverrun::select(events, "alert-shown", 0, 100,
                                  {"Hold the button for 3 seconds to report this video as inappropriate."})
                    .empty());

    server.control(server.primary, "/__ctl/reset");
    // The second launch offers the grid's news first.
    const auto second = run("1.0 tap alertButton0\n"
                            "6.0 tap btnNewsClose\n"
                            "12.0 tap btnMedia\n"
                            "13.0 quit\n",
                            "again");
    ASSERT_EQ(second.exitCode, 0) << second.stdErr.toStdString();
    const QJsonArray requests = server.requests(server.primary);
    QString body;
    for (const QJsonValue& request : requests) {
        if (request["path"].toString() == "/rest/Chumline/v1/video/report-event/YouTube/")
            body = request["body"].toString();
    }
    EXPECT_EQ(body, R"({"eventReports":[{"videoId":"vid0001","up":0,"down":0,"flag":1}]})");
    EXPECT_EQ(reportsAccepted(), 1);
}

// A row below the list's edge is reached as a person reaches it: the list scrolls until the
// row is in sight, and the tap plays that row's video.
TEST_F(GalleryScene, ARowBelowTheEdgeIsScrolledToAndPlays)
{
    QJsonArray videos;
    for (int i = 1; i <= 6; ++i) {
        const QString id = QStringLiteral("vid01%1").arg(i, 2, 10, QChar('0'));
        videos.append(QJsonObject{{"videoId", id},
                                  {"title", QStringLiteral("Clip %1").arg(i)},
                                  {"thumbnailUrl", server.url(server.primary, "/thumbs/" + id + ".jpg")},
                                  {"videoUrl", server.url(server.primary, "/player/" + id)}});
    }
    const QString grid = QJsonDocument(QJsonObject{{"videoLists", QJsonObject{{"topList", videos}}}})
                             .toJson(QJsonDocument::Compact);
    for (const char* path : {"/rest/Chumline/v2/iPad/", "/rest/Chumline/v2/iPhone/"}) {
        server.rule(server.primary, path, {{"body", grid}, {"content_type", "application/json"}});
    }
    const auto run = this->run("1.0 tap alertButton0\n"
                               "12.0 tap btnMedia\n"
                               "13.0 tap mediaCell5\n"
                               "15.0 screenshot scrolled.png\n"
                               "16.0 quit\n",
                               "scroll");
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
    const auto events = trace("scroll");
    EXPECT_EQ(driverrun::select(events, "video-playing", 13, 15, {"vid0106"}).size(), 1u);
    EXPECT_TRUE(driverrun::select(events, "video-playing", 13, 15, {"vid0101"}).empty());
}

} // namespace
