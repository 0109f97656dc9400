// The TV in the exported movie, whole program: a show recorded while the TV plays is exported as
// an MPEG-4 and as an AVI movie, and each of the stage's screenshots taken during the show is
// found in the movie, scaled to the movie's size, with the TV where the stage drew it, on every
// device (the retina phone's pictures hold two pixels to each point the places are recorded in).

#include "e2e/driverrun.h"
#include "support/movieprobe.h"
#include "support/wavsamples.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Device
{
    const char* name; // the test's
    const char* option;
    QSize stage; // in points
    QRect tv;    // the TV's rectangle on the stage, in points
};

// Mean absolute difference of the colours of two pictures of one size within `area`.
double difference(const QImage& a, const QImage& b, const QRect& area)
{
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * area.width() * area.height());
}

QRect scaled(const QRect& points, QSize stage, QSize movie)
{
    const double sx = double(movie.width()) / stage.width();
    const double sy = double(movie.height()) / stage.height();
    return QRectF(points.x() * sx, points.y() * sy, points.width() * sx, points.height() * sy)
               .toAlignedRect() &
           QRect(QPoint(0, 0), movie);
}

class TvExportScene : public ::testing::TestWithParam<Device>
{
};

TEST_P(TvExportScene, TheMovieShowsTheTvWhereTheStageDrewIt)
{
    QTemporaryDir dir;
    const QString mic = dir.filePath("mic.wav");
    // Silence as the microphone: the show is the anchors and the TV, nothing is cut from it.
    ASSERT_TRUE(WavSamples::write(mic, std::vector<std::int16_t>(22050 * 30, 0)));
    const QStringList shots{"shot1.png", "shot2.png", "shot3.png"};
    // Each export replaces the movie before it: one show for each kind.
    for (const auto& [kind, movieName] :
         {std::pair{"mp4", "AR_Video.mp4"}, std::pair{"avi", "AR_Video.avi"}}) {
        SCOPED_TRACE(kind);
        const QString out = dir.filePath(kind);
        const driverrun::DriverRun run =
            driverrun::drive(QStringLiteral("10 tap recordVideoButton\n"
                                            "11.03 screenshot shot1.png\n"
                                            "12.03 screenshot shot2.png\n"
                                            "13.03 screenshot shot3.png\n"
                                            "14 tap recordVideoButton\n"
                                            "14.5 export-movie %1\n"
                                            "15 quit\n")
                                 .arg(kind),
                             out, {"--device", GetParam().option, "--audio-in", "wav:" + mic});
        ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
        const QStringList found = driverrun::filesUnder(out + "/home", movieName);
        ASSERT_FALSE(found.isEmpty());
        std::vector<QImage> movie = movieprobe::pictures(found.first());
        ASSERT_GE(movie.size(), 30u);
        for (QImage& picture : movie) {
            picture = picture.convertToFormat(QImage::Format_RGB32);
        }
        const QSize size = movie.front().size();
        // The TV's box in the movie, and where it would be were the stage's points taken for its
        // pictures' pixels: over Quib. The buttons over the stage are not in the movie; both
        // areas are clear of them.
        const QRect tv = scaled(GetParam().tv, GetParam().stage, size);
        const QRect half = QRect(tv.topLeft() / 2, tv.size() / 2);
        for (const QString& name : shots) {
            SCOPED_TRACE(name.toStdString());
            const QImage shot = QImage(out + "/" + name).convertToFormat(QImage::Format_RGB32);
            ASSERT_FALSE(shot.isNull());
            // The screenshot is the stage at that moment; the movie's frame of that moment is the
            // one most like it there.
            const QImage expected = shot.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            double best = std::numeric_limits<double>::max();
            std::size_t at = 0;
            for (std::size_t i = 0; i < movie.size(); ++i) {
                const double d = difference(movie[i], expected, tv) + difference(movie[i], expected, half);
                if (d < best) {
                    best = d;
                    at = i;
                }
            }
            // The movie's compression leaves some 4 to 12 in these areas; a TV in the wrong place
            // differs by 100 and more.
            EXPECT_LT(difference(movie[at], expected, tv), 16.0) << "the TV, frame " << at;
            EXPECT_LT(difference(movie[at], expected, half), 16.0) << "Quib, frame " << at;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryDevice, TvExportScene,
    ::testing::Values(Device{"PhoneRetina", "phone-retina", {480, 320}, {157, 216, 168, 94}},
                      Device{"Phone", "phone", {480, 320}, {157, 216, 168, 94}},
                      Device{"Tablet", "tablet", {1024, 768}, {314, 518, 404, 228}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
