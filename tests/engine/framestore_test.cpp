#include "engine/framestore.h"
#include "engine/soundanimation.h"
#include "platform/ui/imagedifference.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A stage-like picture: a busy background (so that a patch must hold real pixels) with a
// small figure at `spot`.
QImage stage(QPoint spot, QColor figure = Qt::red, QSize size = {320, 240})
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            row[x] = 0xff000000u | quint32((x * 7 + y * 13) % 251) << 8 | quint32((x ^ y) & 0xff);
        }
    }
    QPainter p(&image);
    p.fillRect(QRect(spot, QSize(20, 16)), figure);
    return image;
}

QImage decodedBytes(const QByteArray& file)
{
    return QImage::fromData(file).convertToFormat(QImage::Format_RGB32);
}

QImage decoded(const QString& path)
{
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

class FrameStoreTest : public testing::Test
{
  protected:
    QString write(const QString& name, const QImage& image)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    // Small enough that a whole 320 x 240 picture is not a small share of it.
    FrameStore store(qint64 maxBytes = 16 << 20) { return FrameStore(maxBytes, &decodedBytes); }
    QTemporaryDir dir;
};

} // namespace

// Every kind of frame comes back exactly as decoding its file gives it, the first time and
// from the store; only the first showing decodes, and a frame close to a kept one costs its
// changed part only.
TEST_F(FrameStoreTest, GivesBackExactlyWhatDecodingGives)
{
    const QString rest = write("a_0000.png", stage({10, 10}));
    const QStringList frames{
        rest,
        write("a_0001.png", stage({12, 10})),           // a small move
        write("a_0002.png", stage({10, 10})),           // the same as the rest picture
        write("a_0003.png", stage({30, 40}, Qt::blue)), // another small change
        write("b_0000.png", stage({10, 10}).transformed(QTransform().rotate(180))), // all different
        write("c_0000.png", stage({10, 10}, Qt::red, {100, 80})),                   // another size
        write("c_0001.png", stage({14, 10}, Qt::red, {100, 80})), // the next frame of its clip
    };
    FrameStore s = store();
    std::vector<FrameStore::Frame> given; // held, as a screen holds what it shows
    for (int round = 0; round < 3; ++round) {
        for (const QString& path : frames) {
            SCOPED_TRACE(path.toStdString() + (round ? " kept" : " first"));
            given.push_back(s.frame(path));
            EXPECT_EQ(given.back().image, decoded(path));
        }
    }
    // A picture once given out never changes, and what is said of it holds: it equals the
    // picture named as its base outside the rectangle given.
    QHash<qint64, QImage> bases;
    for (const auto& f : given) {
        bases.insert(f.image.cacheKey(), f.image);
    }
    for (std::size_t i = 0; i < given.size(); ++i) {
        const FrameStore::Frame& f = given[i];
        EXPECT_EQ(f.image, decoded(frames[int(i) % frames.size()])) << i;
        if (f.base != 0) {
            ASSERT_TRUE(bases.contains(f.base)) << i;
            const QRect differs = platform::differingRect(f.image, bases[f.base]);
            EXPECT_TRUE(differs.isEmpty() || f.differsIn.contains(differs)) << i;
        }
    }
    // The small pictures are a clip's frames: flagged so, kept as their files, and the two
    // decoded ones are still at hand in the window, so no round decodes them again.
    for (std::size_t i = 0; i < given.size(); ++i) {
        EXPECT_EQ(given[i].clip, i % frames.size() >= 5) << i;
    }
    EXPECT_EQ(s.decodes(), frames.size());
    EXPECT_EQ(s.count(), frames.size());
    EXPECT_EQ(s.referenceCount(), 2); // the rest picture and the turned one; the small ones are clip frames
    EXPECT_EQ(s.decodedClipFrames(), 2);
    const qint64 wholePictures = 2 * 320 * 240 * 4 + 2 * 100 * 80 * 4;
    const qint64 clipFiles = QFileInfo(frames[5]).size() + QFileInfo(frames[6]).size();
    EXPECT_GT(s.currentBytes(), wholePictures + clipFiles);
    EXPECT_LT(s.currentBytes(), wholePictures + clipFiles + 320 * 240 * 4 / 4);
}

// Past its limit the store lets go of the frames shown longest ago, and a reference picture
// goes with the last frame that needed it.
TEST_F(FrameStoreTest, StaysUnderItsLimitDroppingTheLeastRecentlyShown)
{
    const qint64 whole = 320 * 240 * 4;
    const qint64 patch = 10 * 10 * 4;
    const QImage restPicture = stage({10, 10});
    const QString rest = write("f_0000.png", restPicture);
    QStringList moves; // the rest picture with a small mark somewhere else each time
    for (int i = 1; i <= 6; ++i) {
        QImage frame = restPicture;
        QPainter(&frame).fillRect(QRect(50 + 30 * i, 100, 10, 10), Qt::black);
        moves << write(QStringLiteral("f_%1.png").arg(i, 4, 10, QChar('0')), frame);
    }
    FrameStore s = store(whole + 3 * patch + 100); // the reference and three patches
    (void)s.image(rest);
    for (const QString& path : moves) {
        (void)s.image(path);
        EXPECT_LE(s.currentBytes(), s.maxBytes());
    }
    EXPECT_EQ(s.count(), 3);
    EXPECT_EQ(s.decodes(), 7);
    (void)s.image(moves[3]); // kept: now the most recently shown
    EXPECT_EQ(s.decodes(), 7);
    (void)s.image(moves[0]); // gone: read again, pushing out moves[4]
    EXPECT_EQ(s.decodes(), 8);
    (void)s.image(moves[5]);
    EXPECT_EQ(s.decodes(), 8);
    (void)s.image(moves[4]);
    EXPECT_EQ(s.decodes(), 9);

    // A picture unlike any other needs a reference of its own: the old one leaves with the
    // frames that used it.
    FrameStore one = store(whole + patch);
    (void)one.image(rest);
    (void)one.image(moves[0]);
    const QString turned = write("turned.png", restPicture.transformed(QTransform().rotate(180)));
    EXPECT_EQ(one.image(turned), decoded(turned));
    EXPECT_EQ(one.referenceCount(), 1);
    EXPECT_EQ(one.count(), 1);
    EXPECT_EQ(one.currentBytes(), whole);

    // A limit below one picture keeps nothing and still shows every frame.
    FrameStore tiny = store(1000);
    EXPECT_EQ(tiny.image(rest), decoded(rest));
    EXPECT_EQ(tiny.count(), 0);
    EXPECT_EQ(tiny.currentBytes(), 0);

    s.clear();
    EXPECT_EQ(s.count(), 0);
    EXPECT_EQ(s.referenceCount(), 0);
    EXPECT_EQ(s.currentBytes(), 0);
}

namespace {

// `count` frames of a clip, each unlike the others as a video's frames are: noise (files as
// large as their pixels), or shifting bands (files far smaller, as a video's are).
enum class Frames { Noise, Bands };
QStringList writeClip(const QTemporaryDir& dir, const QString& name, int count, Frames kind)
{
    QRandomGenerator noise(7);
    QStringList clip;
    for (int i = 0; i < count; ++i) {
        QImage frame(96, 54, QImage::Format_RGB32);
        for (int y = 0; y < frame.height(); ++y) {
            auto* row = reinterpret_cast<quint32*>(frame.scanLine(y));
            for (int x = 0; x < frame.width(); ++x) {
                row[x] = 0xff000000u | (kind == Frames::Noise ? noise.generate() & 0xffffffu
                                                              : quint32(((x + 3 * i) / 8) * 40 % 256) << 8 |
                                                                    quint32(((y + i) / 6) * 30 % 256));
            }
        }
        const QString path = dir.filePath(QStringLiteral("%1_%2.png").arg(name).arg(i, 4, 10, QChar('0')));
        EXPECT_TRUE(frame.save(path, "PNG"));
        clip << path;
    }
    return clip;
}

// Shows `clip` round after round as an animation does, telling the store the frames due next
// after each, and lets the background thread finish before the next showing.
void playWithLookAhead(FrameStore& s, const QStringList& clip, int rounds, qint64* mostBytes = nullptr)
{
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < clip.size(); ++i) {
            const FrameStore::Frame shown = s.frame(clip[i]);
            ASSERT_EQ(shown.image, decoded(clip[i])) << round << " " << i;
            ASSERT_TRUE(shown.clip) << i;
            s.lookAhead(
                {clip[(i + 1) % clip.size()], clip[(i + 2) % clip.size()], clip[(i + 3) % clip.size()]});
            QElapsedTimer waited;
            waited.start();
            while (s.fetching() > 0 && waited.elapsed() < 20000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            }
            ASSERT_EQ(s.fetching(), 0);
            ASSERT_LE(s.currentBytes(), s.maxBytes());
            if (mostBytes) {
                *mostBytes = std::max(*mostBytes, s.currentBytes());
            }
        }
    }
}

} // namespace

// A clip's frames (the TV's, the user's video) are small beside the store and unlike each
// other and the stage: each is kept as its file, and only the frames on screen and due next
// are decoded, however long the clip; the showings after the first find their picture
// decoded ahead. The stage's frames beside it stay patches.
TEST_F(FrameStoreTest, AClipIsKeptAsItsFilesAndDecodedAhead)
{
    const QStringList clip = writeClip(dir, "tv", 40, Frames::Bands);
    const QString rest = write("s_0000.png", stage({10, 10}));
    const QString move = write("s_0001.png", stage({14, 10}));
    FrameStore s = store();
    (void)s.image(rest);
    (void)s.image(move);
    qint64 most = 0;
    playWithLookAhead(s, clip, 3, &most);
    EXPECT_EQ(s.decodes(), 2 + 1); // the stage's two, and the clip's first frame at its first showing
    EXPECT_EQ(s.count(), clip.size() + 2);
    EXPECT_EQ(s.referenceCount(), 1); // the stage; its move is a patch
    qint64 files = 0;
    for (const QString& path : clip) {
        files += QFileInfo(path).size();
    }
    const qint64 decodedClip = qint64(clip.size()) * 96 * 54 * 4;
    EXPECT_LE(most, files + 8 * 96 * 54 * 4 + 320 * 240 * 4 * 5 / 4);
    EXPECT_LT(files, decodedClip / 4);
    EXPECT_LT(most - 320 * 240 * 4 * 5 / 4, decodedClip / 2) << "a clip is not kept decoded whole";
    EXPECT_EQ(s.image(rest), decoded(rest));
    EXPECT_EQ(s.image(move), decoded(move));
}

// A cyclic clip whose files alone do not fit in the store does not leave every showing to
// read and decode its frame (an LRU round a cycle longer than itself misses every time): the
// frames due next are read and decoded ahead, and the store stays under its limit.
TEST_F(FrameStoreTest, AClipLongerThanTheStoreIsReadAhead)
{
    const QStringList clip = writeClip(dir, "long", 90, Frames::Noise);
    qint64 files = 0;
    for (const QString& path : clip) {
        files += QFileInfo(path).size();
    }
    const qint64 limit = 96 * 54 * 4 * 64 + 4096; // the least in which its frames are a clip's
    ASSERT_GT(files, limit);
    FrameStore s = store(limit);
    playWithLookAhead(s, clip, 2);
    EXPECT_EQ(s.decodes(), 1); // the first frame's first showing, and none after
    EXPECT_LT(s.count(), clip.size());
    EXPECT_LE(s.currentBytes(), s.maxBytes());
}

namespace {

// A clip with a still, busy background and a small square moving over it, cut at `cutAt` to a
// frame unlike the rest: each frame but the cut and the one after it differs from the one
// before in a small part.
QStringList writeStillClip(const QTemporaryDir& dir, const QString& name, int count, int cutAt)
{
    QStringList clip;
    for (int i = 0; i < count; ++i) {
        QImage frame = stage({4 + 5 * i, 30}, Qt::red, {100, 80});
        if (i == cutAt) {
            frame = frame.transformed(QTransform().rotate(180));
        }
        const QString path = dir.filePath(QStringLiteral("%1_%2.png").arg(name).arg(i, 4, 10, QChar('0')));
        EXPECT_TRUE(frame.save(path, "PNG"));
        clip << path;
    }
    return clip;
}

// One view showing clip frames: each picture is the decoded one, and what the store says of it
// holds against the picture the view showed before.
struct OneView
{
    FrameStore& s;
    QImage before;
    void show(const QStringList& order)
    {
        for (const QString& path : order) {
            const FrameStore::Frame shown = s.frame(path);
            ASSERT_EQ(shown.image, decoded(path)) << path.toStdString();
            ASSERT_TRUE(shown.clip);
            if (shown.base != 0) {
                ASSERT_EQ(shown.base, before.cacheKey()) << path.toStdString();
                const QRect differs = platform::differingRect(before, shown.image);
                ASSERT_TRUE(differs.isEmpty() || shown.differsIn.contains(differs)) << path.toStdString();
            }
            ASSERT_LE(s.currentBytes(), s.maxBytes());
            before = shown.image;
        }
    }
};

} // namespace

// A clip frame that differs from the frame before it in a small part is built from that
// frame's picture when it follows it, instead of decoded: learnt at a showing, or as the clip
// is fetched ahead in order. A cut, a frame shown out of order and a frame whose file changed
// are decoded, and every picture is the decoded one.
TEST_F(FrameStoreTest, AClipFrameCloseToTheOneBeforeIsBuiltFromIt)
{
    const QStringList clip = writeStillClip(dir, "still", 12, 6);
    const QStringList twice = clip + clip;
    {
        SCOPED_TRACE("learnt at the first showing");
        FrameStore s = store();
        OneView view{s, {}};
        view.show(clip);
        EXPECT_EQ(s.decodes(), clip.size()); // each read from its file
        view.show(twice);
        // At most the cut and the frame after it, each round (the window may still hold
        // them); the first frame follows the last.
        EXPECT_LE(s.clipDecodes(), 4);
        // Out of order, and with a frame written anew (read again; the next frame, learnt
        // after its old picture, learnt anew): every picture as decoded, and a round in order
        // after that decodes at most the cut and the frame after it.
        view.show({clip[9], clip[3], clip[4], clip[5]});
        QFile::remove(clip[4]);
        ASSERT_TRUE(stage({60, 10}, Qt::blue, {100, 80}).save(clip[4], "PNG"));
        view.show({clip[3], clip[4], clip[5], clip[4], clip[5], clip[2]});
        EXPECT_EQ(s.decodes(), clip.size() + 1);
        view.show(clip);
        const int decodes = s.clipDecodes();
        view.show(clip);
        EXPECT_LE(s.clipDecodes(), decodes + 2);
    }
    {
        SCOPED_TRACE("learnt as it is fetched");
        const QStringList other = writeStillClip(dir, "fetched", 12, 6);
        FrameStore s = store();
        s.prefetch(other);
        QElapsedTimer waited;
        waited.start();
        while (s.fetching() > 0 && waited.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        ASSERT_EQ(s.count(), other.size());
        OneView view{s, {}};
        view.show(other);
        EXPECT_LE(s.clipDecodes(), 3); // the first, the cut and the one after it
        EXPECT_EQ(s.decodes(), 0);
    }
    {
        SCOPED_TRACE("a store too small for the steps");
        qint64 files = 0;
        for (const QString& path : clip) {
            files += QFileInfo(path).size();
        }
        FrameStore s = store(100 * 80 * 4 * 64 + files); // the clip's files and little more
        OneView view{s, {}};
        view.show(twice + twice);
    }
}

// Two views showing frames at the same time, on one reference picture or on two, each hold
// the picture they show: the store builds the next frames in a few pictures of its own
// instead of copying a whole stage for every frame, and never changes a picture a view holds.
TEST_F(FrameStoreTest, TwoViewsShowingFramesAtOnceReuseAFewPictures)
{
    const QImage turnedStage = stage({10, 10}).transformed(QTransform().rotate(180));
    QStringList left, right, turned;
    for (int i = 0; i < 6; ++i) {
        left << write(QStringLiteral("l_%1.png").arg(i, 4, 10, QChar('0')), stage({10 + 4 * i, 10}));
        right << write(QStringLiteral("r_%1.png").arg(i, 4, 10, QChar('0')), stage({200, 100 + 4 * i}));
        QImage t = turnedStage;
        QPainter(&t).fillRect(QRect(60 + 4 * i, 60, 8, 8), Qt::yellow);
        turned << write(QStringLiteral("t_%1.png").arg(i, 4, 10, QChar('0')), t);
    }
    const struct
    {
        const char* name;
        const QStringList& first;
        const QStringList& second;
    } cases[] = {{"one reference", left, right}, {"two references", left, turned}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameStore s = store();
        for (const QString& path : c.first + c.second) {
            (void)s.image(path); // kept: what follows builds frames only
        }
        QImage shownFirst, shownSecond; // what each view holds
        QSet<qint64> pictures;          // every picture built, by its serial number
        for (int round = 0; round < 4; ++round) {
            for (int i = 0; i < c.first.size(); ++i) {
                const QImage before = shownSecond.copy();
                shownFirst = s.image(c.first[i]);
                ASSERT_EQ(shownFirst, decoded(c.first[i]));
                ASSERT_EQ(shownSecond, before); // the other view's picture is left alone
                shownSecond = s.image(c.second[i]);
                ASSERT_EQ(shownSecond, decoded(c.second[i]));
                ASSERT_EQ(shownFirst, decoded(c.first[i]));
                pictures << (shownFirst.cacheKey() >> 32) << (shownSecond.cacheKey() >> 32);
            }
        }
        EXPECT_LE(pictures.size(), 8); // of 96 frames shown
    }
}

// A frame file written anew (an ad's frames are replaced in their folder) shows its new
// picture; one that cannot be read shows nothing and is not kept.
TEST_F(FrameStoreTest, ReadsAChangedOrBrokenFileAgain)
{
    // A stage-sized picture, kept decoded, and a clip's frame, kept as its file with its
    // picture decoded ahead.
    for (const QSize size : {QSize(320, 240), QSize(100, 80)}) {
        SCOPED_TRACE(size.width());
        FrameStore s = store();
        const QString path = write("tv_0000.png", stage({10, 10}, Qt::red, size));
        (void)s.image(path);
        s.lookAhead({path});
        while (s.fetching() > 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        // The same size, the same second: only the file's identity tells.
        const QString other = write("other.png", stage({40, 40}, Qt::green, size));
        QFile::remove(path);
        ASSERT_TRUE(QFile::rename(other, path));
        EXPECT_EQ(s.image(path), decoded(path));
        EXPECT_EQ(s.image(path), decoded(path)); // and kept so

        QFile broken(path);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write("not a picture");
        broken.close();
        EXPECT_TRUE(s.image(path).isNull());
        EXPECT_TRUE(s.image(dir.filePath("missing.png")).isNull());
        EXPECT_EQ(s.count(), 0);
        EXPECT_EQ(s.currentBytes(), 0);
    }
}

// A kept frame shown over and over does not look at its file again: its folder is watched from
// its first reading, and only a change there sends it to its file, where a file written anew
// in place shows its new picture.
TEST_F(FrameStoreTest, AKeptFrameLooksAtItsFileOnlyAfterAChangeInItsFolder)
{
    // A stage-sized picture, kept decoded, and a clip's frame, kept as its file.
    for (const QSize size : {QSize(320, 240), QSize(100, 80)}) {
        SCOPED_TRACE(size.width());
        FrameStore s = store();
        const QString path = write("kept_0000.png", stage({10, 10}, Qt::red, size));
        for (int i = 0; i < 50; ++i) {
            ASSERT_EQ(s.image(path), decoded(path));
        }
        EXPECT_EQ(s.fileChecks(), 0);

        (void)write("beside.png", stage({40, 40}, Qt::green, size));
        const int checks = s.fileChecks();
        for (int i = 0; i < 10; ++i) {
            ASSERT_EQ(s.image(path), decoded(path));
        }
        EXPECT_EQ(s.fileChecks(), checks + 1); // looked at once, found as it was

        const QImage anew = stage({60, 30}, Qt::blue, size);
        ASSERT_TRUE(anew.save(path, "PNG")); // over the same file
        EXPECT_EQ(s.image(path), anew);
        EXPECT_EQ(s.image(path), anew);
    }
}

// Frames fetched ahead are decoded in the background and kept on the main thread: their
// first showing decodes nothing and gives the same pixels. A store that goes away while
// fetching neither waits for long nor leaves work behind.
TEST_F(FrameStoreTest, PrefetchedFramesShowWithoutDecoding)
{
    QStringList frames;
    for (int i = 0; i < 6; ++i) {
        frames << write(QStringLiteral("p_%1.png").arg(i, 4, 10, QChar('0')), stage({10 + 5 * i, 10}));
    }
    FrameStore s = store();
    s.prefetch(frames + frames);
    QElapsedTimer waited;
    waited.start();
    while (s.count() < frames.size() && waited.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ASSERT_EQ(s.count(), frames.size());
    for (const QString& path : frames) {
        EXPECT_EQ(s.image(path), decoded(path));
    }
    EXPECT_EQ(s.decodes(), 0);

    for (int i = 0; i < 3; ++i) {
        auto gone = std::make_unique<FrameStore>(64 << 20, &decodedBytes);
        gone->prefetch(frames);
        gone.reset();
    }
    QCoreApplication::processEvents(); // what was posted for them lands nowhere
}

// Frames asked for again while an earlier fetch still runs (a view set up twice) are decoded
// once; a frame that cannot be read is asked for in vain, and may be asked for again.
TEST_F(FrameStoreTest, FramesAskedForTwiceAheadAreDecodedOnce)
{
    QStringList frames;
    for (int i = 0; i < 4; ++i) {
        frames << write(QStringLiteral("t_%1.png").arg(i, 4, 10, QChar('0')), stage({10 + 5 * i, 10}));
    }
    const QString missing = dir.filePath("missing.png");
    const QString last = write("t_last.png", stage({60, 60}));
    FrameStore s = store();
    s.prefetch(frames + QStringList{missing});
    s.prefetch(frames + QStringList{missing});
    s.prefetch({missing, last}); // fetched one after the other: `last` comes after the rest
    QElapsedTimer waited;
    waited.start();
    while (s.count() < frames.size() + 1 && waited.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ASSERT_EQ(s.count(), frames.size() + 1);
    EXPECT_EQ(s.fetchedAhead(), frames.size() + 1);
    EXPECT_EQ(s.decodes(), 0);
}

// Fetching ahead only fills free room: what was shown stays kept, and a frame fetched into a
// full store is decoded when it shows instead, pushing out the frame shown longest ago then.
TEST_F(FrameStoreTest, PrefetchPushesNothingOut)
{
    const QImage base = stage({10, 10});
    // Four pictures unlike each other, each kept whole as a reference; room for three.
    const QStringList frames{write("r_0000.png", base), write("r_0001.png", base.mirrored(true, false)),
                             write("r_0002.png", base.mirrored(false, true)),
                             write("r_0003.png", base.mirrored(true, true))};
    FrameStore s = store(3 * base.sizeInBytes() + 1024);
    (void)s.image(frames[0]);
    (void)s.image(frames[1]);
    ASSERT_EQ(s.count(), 2);
    s.prefetch({frames[2], frames[3]});
    QElapsedTimer waited;
    waited.start();
    while (s.fetchedAhead() < 2 && waited.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ASSERT_EQ(s.fetchedAhead(), 2);
    EXPECT_EQ(s.count(), 3);
    EXPECT_LE(s.currentBytes(), s.maxBytes());
    const int decodes = s.decodes();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.image(frames[i]), decoded(frames[i])) << i;
    }
    EXPECT_EQ(s.decodes(), decodes); // the shown ones and the one that fitted
    EXPECT_EQ(s.image(frames[3]), decoded(frames[3]));
    EXPECT_EQ(s.decodes(), decodes + 1);
    EXPECT_EQ(s.count(), 3);
    EXPECT_EQ(s.image(frames[0]), decoded(frames[0]));
    EXPECT_EQ(s.decodes(), decodes + 2); // shown longest ago, it made room for the last
}

// A memory warning releases the shown frames along with the cache.
TEST(FrameStoreMemoryWarning, ClearStaticContentEmptiesTheStore)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("x.png");
    ASSERT_TRUE(stage({10, 10}).save(path, "PNG"));
    (void)SoundAnimation::shownFrameStore().image(path);
    ASSERT_EQ(SoundAnimation::shownFrameStore().count(), 1);
    SoundAnimation::clearStaticContent();
    EXPECT_EQ(SoundAnimation::shownFrameStore().count(), 0);
    EXPECT_EQ(SoundAnimation::shownFrameStore().currentBytes(), 0);
}
