// The two anchors on the desk, driven through the whole program: pokes, swipes, a drag that
// starts nothing, the action buttons with their held loops, the horn pressed again while it
// plays out, and the fight with its technical difficulties.

#include "driverrun.h"

#include <QPointF>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

using namespace driverrun;

namespace {

struct Device
{
    const char* name;
    // The centre of Quib's body in window points, where a finger can drag without touching a
    // button.
    QPointF quibBodyCentre;
};

void PrintTo(const Device& device, std::ostream* os)
{
    *os << device.name;
}

const QStringList kIdle{"quib_blink", "dorv_blink", "dorv_shooes", "quib_impatient"};
const QStringList kRotations{"quib_rotate_left", "quib_rotate_right", "dorv_rotate_left",
                             "dorv_rotate_right"};
const QStringList kQuibActions{"quib_airhorn", "quib_straw", "quib_squirt"};
const QStringList kDorvDraws{"dorv_box", "dorv_gun_hit"};

// Loud enough to be one of the program's sounds, far above any rounding noise.
constexpr int kAudible = 2000;

QString line(double t, const QString& command)
{
    return QStringLiteral("%1 %2\n").arg(t, 0, 'f', 2).arg(command);
}

// The microphone alert covers the stage at launch; the first line of every script closes it.
const QString kCloseAlert = QStringLiteral("1.0 tap alertButton0\n");

std::string dump(const std::vector<Event>& trace)
{
    std::string s;
    for (const Event& e : trace) {
        if (!kIdle.contains(e.name)) {
            s += QStringLiteral("%1 %2 %3\n").arg(e.t, 0, 'f', 2).arg(e.event, e.name).toStdString();
        }
    }
    return s;
}

} // namespace

class AnchorsOnDevice : public ::testing::TestWithParam<Device>
{
  protected:
    std::vector<Event> run(const QString& script)
    {
        out = dir.path() + "/out";
        const DriverRun r = drive(kCloseAlert + script, out, {"--device", GetParam().name});
        EXPECT_EQ(r.exitCode, 0) << r.stdErr.toStdString();
        auto trace = readTrace(out + "/trace.jsonl");
        EXPECT_FALSE(select(trace, "alert-closed", 1.0, 1.2).empty()) << "the microphone alert stayed up";
        return trace;
    }
    // The order in which Quib's button hands out its actions, fixed at launch by the seed: three
    // short presses, each after the previous action has ended.
    QStringList quibActionOrder()
    {
        QString script;
        for (int i = 0; i < 3; ++i) {
            script += line(6.0 + 5 * i, "press btnQuibActions") + line(6.1 + 5 * i, "release btnQuibActions");
        }
        script += line(21.0, "quit");
        const auto trace = run(script);
        QStringList order;
        for (int i = 0; i < 3; ++i) {
            const auto started = select(trace, "animation-start", 6.0 + 5 * i, 6.2 + 5 * i, kQuibActions);
            order << (started.empty() ? QString() : started.front().name);
        }
        return order;
    }

    QTemporaryDir dir;
    QString out;
};

TEST_P(AnchorsOnDevice, TapsPokeSwipesRotateAndADragThatStartsNothingRestartsTheIdleLoop)
{
    const QPointF c = GetParam().quibBodyCentre;
    QString script;
    script += line(6.0, "tap btnQuibBody") + line(8.0, "tap btnDorvBody");
    script += line(10.0, "swipe btnQuibBody left") + line(12.0, "swipe btnQuibBody right");
    script += line(14.0, "swipe btnDorvBody left") + line(16.0, "swipe btnDorvBody right");
    // Two pokes in a row, so that no idle turn is still pending from before; during the second
    // a short drag on the body pauses it and shows a rotation frame, then lifts: no swipe.
    script += line(19.0, "tap btnQuibBody") + line(20.0, "tap btnQuibBody");
    script += line(20.4, QStringLiteral("touch-down %1 %2").arg(c.x()).arg(c.y()));
    script += line(20.45, QStringLiteral("touch-move %1 %2").arg(c.x() + 15).arg(c.y()));
    script += line(20.5, QStringLiteral("touch-up %1 %2").arg(c.x() + 15).arg(c.y()));
    script += line(24.0, "quit");
    const auto trace = run(script);
    SCOPED_TRACE(dump(trace));

    // A tap acts when the finger lifts, 0.05 s after it came down.
    const std::pair<double, const char*> pokes[] = {{6.0, "quib_poke"}, {8.0, "dorv_poke"}};
    for (const auto& [t, poke] : pokes) {
        EXPECT_EQ(select(trace, "animation-start", t, t + 0.3, {poke}).size(), 1u) << poke;
        EXPECT_EQ(select(trace, "sound", t, t + 0.3, {poke}).size(), 1u) << poke;
    }
    // A leftward swipe turns the anchor with its right-hand rotation, and the other way round.
    const std::pair<double, const char*> swipes[] = {{10.0, "quib_rotate_right"},
                                                     {12.0, "quib_rotate_left"},
                                                     {14.0, "dorv_rotate_right"},
                                                     {16.0, "dorv_rotate_left"}};
    for (const auto& [t, rotation] : swipes) {
        const auto started = select(trace, "animation-start", t, t + 0.5, kRotations);
        ASSERT_EQ(started.size(), 1u) << rotation;
        EXPECT_EQ(started.front().name, rotation);
        // Each rotation plays to its end and sounds once.
        EXPECT_EQ(select(trace, "animation-finish", t, t + 2.0, {rotation}).size(), 1u) << rotation;
        EXPECT_EQ(select(trace, "sound", t, t + 2.0, {rotation}).size(), 1u) << rotation;
    }

    // The drag paused the poke for good; the idle loop must take over within about a second.
    EXPECT_EQ(select(trace, "animation-start", 19.0, 20.3, {"quib_poke"}).size(), 2u);
    EXPECT_TRUE(select(trace, "animation-finish", 20.0, 24.0, {"quib_poke"}).empty());
    const auto next = firstAfter(trace, "animation-start", 20.5);
    ASSERT_TRUE(next.has_value()) << "the stage stayed frozen after the drag";
    EXPECT_LE(next->t, 20.5 + 1.1);
    EXPECT_TRUE(kIdle.contains(next->name)) << next->name.toStdString();
}

TEST_P(AnchorsOnDevice, ActionButtonsPlayTheirActionsHeldLoopsEndOnReleaseAndTheFightReturnsToTheNews)
{
    QString script;
    // Each of Quib's three actions, the button held for 5 s.
    for (int i = 0; i < 3; ++i) {
        script += line(6.0 + 10 * i, "press btnQuibActions") + line(11.0 + 10 * i, "release btnQuibActions");
    }
    script += line(36.0, "press btnDorvActions") + line(36.05, "release btnDorvActions");
    script += line(40.0, "press btnDorvActions") + line(40.05, "release btnDorvActions");
    script += line(44.0, "tap btnFight");
    // The fight button is back (a hidden button lets the tap through to the stage) ...
    script += line(53.5, "tap btnFight");
    // ... and a tap on a body during the fight goes back to the news and pokes.
    script += line(54.5, "tap btnQuibBody");
    script += line(56.0, "quit");
    const auto trace = run(script);
    SCOPED_TRACE(dump(trace));
    const WavSamples speaker = WavSamples::read(out + "/speaker.wav");
    ASSERT_EQ(speaker.rate, 22050);

    QStringList seen;
    for (int i = 0; i < 3; ++i) {
        const double press = 6.0 + 10 * i;
        const double release = press + 5.0;
        const auto started = select(trace, "animation-start", press, press + 0.1, kQuibActions);
        ASSERT_EQ(started.size(), 1u) << "press at " << press;
        const QString action = started.front().name;
        seen << action;
        const auto finished = firstAfter(trace, "animation-finish", press, {action});
        ASSERT_TRUE(finished.has_value()) << action.toStdString();
        const QString sound = action == "quib_airhorn"  ? "horn"
                              : action == "quib_squirt" ? "quib_squirt_loop"
                                                        : "quib_straw";
        // One sound per action, however long the button is held.
        EXPECT_EQ(select(trace, "sound", press, press + 9.0, {sound}).size(), 1u) << action.toStdString();
        if (action == "quib_straw") {
            EXPECT_LT(finished->t, release) << "the straw does not wait for the button";
            continue;
        }
        // The horn and the squirt loop while the button is held, with their sound, well past the
        // length of the sound itself, and end soon after the release.
        EXPECT_GT(finished->t, release) << action.toStdString();
        EXPECT_LT(finished->t, release + 2.5) << action.toStdString();
        EXPECT_GT(speaker.peak(release - 1.0, release), kAudible) << action.toStdString();
    }
    seen.sort();
    EXPECT_EQ(seen, QStringList({"quib_airhorn", "quib_squirt", "quib_straw"}));

    // Dorv: the glove and the gun, in either order; the gun draws, then hits or misses.
    QStringList dorv;
    for (double press : {36.0, 40.0}) {
        const auto started = select(trace, "animation-start", press, press + 0.1, kDorvDraws);
        ASSERT_EQ(started.size(), 1u) << "press at " << press;
        dorv << started.front().name;
        if (started.front().name == "dorv_box") {
            EXPECT_EQ(select(trace, "sound", press, press + 3.0, {"quib_box_hit"}).size(), 1u);
        } else {
            const auto shot =
                select(trace, "animation-start", press + 0.5, press + 1.5, {"dorv_gun_hit", "dorv_gun_miss"});
            ASSERT_EQ(shot.size(), 1u);
            EXPECT_EQ(select(trace, "sound", press, press + 3.0, {shot.front().name}).size(), 1u);
        }
    }
    dorv.sort();
    EXPECT_EQ(dorv, QStringList({"dorv_box", "dorv_gun_hit"}));

    // The fight, then the technical difficulties (snow first, silent), then the news again.
    const auto fight = select(trace, "animation-finish", 44.0, 50.0, {"quib_dorv_fight"});
    ASSERT_EQ(fight.size(), 1u);
    const auto difficulties =
        select(trace, "animation-start", fight.front().t, fight.front().t + 0.01, {"technical_difficulties"});
    EXPECT_EQ(difficulties.size(), 1u);
    const auto over = select(trace, "animation-finish", 50.0, 53.5, {"technical_difficulties"});
    ASSERT_EQ(over.size(), 1u);
    EXPECT_EQ(select(trace, "animation-start", 53.5, 53.6, {"quib_dorv_fight"}).size(), 1u);
    auto back = select(trace, "animation-start", 54.5, 54.6);
    // The TV comes back with the news; its clip is not the anchors'.
    std::erase_if(back, [](const Event& e) {
        return e.name == "newsIntro" || e.name.startsWith("promo_") || e.name.startsWith("news_");
    });
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].name, "quib_talk"); // the still news-desk picture
    EXPECT_EQ(back[1].name, "quib_poke");
}

TEST_P(AnchorsOnDevice, PressDuringTheHornsPlayOutKeepsItsSound)
{
    const QStringList order = quibActionOrder();
    const auto k = order.indexOf("quib_airhorn");
    ASSERT_GE(k, 0) << order.join(",").toStdString();

    // Released at h + 3 and left alone, the horn would have faded out by h + 4.4. Pressed again
    // soon after, it loops on and keeps its level through the whole held time: the fade already
    // queued at the press is never heard, whichever moment the press comes. (Half a second after
    // the release its frames are past the point where a press takes it back, and the press plays
    // the next action instead.)
    for (const double again : {0.1, 0.2, 0.3, 0.4}) {
        SCOPED_TRACE(testing::Message() << "pressed again " << again << " s after the release");
        // A fresh launch gives the same order: the actions before the horn are pressed briefly.
        QString script;
        for (qsizetype j = 0; j < k; ++j) {
            script += line(6.0 + 5 * double(j), "press btnQuibActions") +
                      line(6.1 + 5 * double(j), "release btnQuibActions");
        }
        const double h = 6.0 + 5 * double(k);
        script += line(h, "press btnQuibActions") + line(h + 3.0, "release btnQuibActions");
        script += line(h + 3.0 + again, "press btnQuibActions") + line(h + 6.0, "release btnQuibActions");
        script += line(h + 9.0, "quit");
        const auto trace = run(script);
        SCOPED_TRACE(dump(trace));
        const WavSamples speaker = WavSamples::read(out + "/speaker.wav");

        EXPECT_EQ(select(trace, "animation-start", h, h + 9.0, {"quib_airhorn"}).size(), 1u);
        EXPECT_EQ(select(trace, "sound", h, h + 9.0, {"horn"}).size(), 1u) << "the press restarted the horn";
        const auto finished = firstAfter(trace, "animation-finish", h, {"quib_airhorn"});
        ASSERT_TRUE(finished.has_value());
        EXPECT_GT(finished->t, h + 6.0);
        const int held = speaker.peak(h + 0.5, h + 2.5);
        EXPECT_GT(held, kAudible);
        for (double t = h + 0.5; t < h + 5.8; t += 0.1) {
            EXPECT_GT(speaker.peak(t, t + 0.1), held / 2) << "the level fell at " << t - h << " s";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, AnchorsOnDevice,
                         ::testing::Values(Device{"tablet", QPointF(210, 385)},
                                           Device{"phone", QPointF(98, 160)}),
                         [](const auto& info) { return std::string(info.param.name); });
