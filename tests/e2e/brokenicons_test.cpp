// The whole program against a maker's host whose grid pictures are not pictures: each is asked
// for once after the grid arrives, not again and again while the program runs.

#include "driverrun.h"
#include "ksx/ksxtestsupport.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(BrokenGridPictures, AreAskedForOnceWhileTheProgramRuns)
{
    const struct
    {
        const char* what;
        QString body;
    } cases[] = {
        {"junk", "<html><body>502 Bad Gateway</body></html>"},
        {"bytes of no picture", QString::fromLatin1(QByteArray(2000, '\x7f').toPercentEncoding())},
    };
    for (const auto& [what, body] : cases) {
        SCOPED_TRACE(what);
        QTemporaryDir dir;
        ksxtest::MakerApi api;
        ASSERT_TRUE(api.isRunning());
        api.rule(api.primary, "/img/*", {{"body", body}});
        // Fifteen seconds of the program's time with the grid loaded from the start.
        ASSERT_EQ(driverrun::drive("15.0 quit\n", dir.path() + "/out", api.hostOptions()).exitCode, 0);

        QHash<QString, int> perPicture;
        for (const auto& entry : api.requests(api.primary)) {
            const QString path = entry.toObject()["path"].toString();
            if (path.startsWith("/img/"))
                ++perPicture[path];
        }
        // The icons, the grid button and the news picture, each once.
        EXPECT_GE(perPicture.size(), 19);
        for (auto it = perPicture.cbegin(); it != perPicture.cend(); ++it)
            EXPECT_EQ(it.value(), 1) << it.key().toStdString();
    }
}
