// The news desk's two costs that the user can feel: building every anchor animation at launch
// (folder listings and frame paths, no image decoding), and showing one stage frame (decoding a
// full-stage JPEG and drawing it into the character view's picture).

#include "engine/gizmarhornanimation.h"
#include "engine/infiniterepeatedanimation.h"
#include "engine/permutationgenerator.h"
#include "engine/repeatedanimation.h"
#include "engine/soundanimation.h"
#include "engine/swiperotateanimation.h"
#include "engine/talkanimation.h"
#include "platform/foundation/paths.h"
#include "platform/ui/device.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using AnimationPtr = std::shared_ptr<SoundAnimation>;

SoundNames sound(const char* name)
{
    return SoundNames(QStringList{QLatin1String(name)});
}

// The desk's animations, built the way the screen builds them at launch.
std::vector<AnimationPtr> buildDesk()
{
    std::vector<AnimationPtr> all;
    auto plain = [&](const char* folder, const SoundNames& sounds, int soundAt = 0) {
        auto a = SoundAnimation::animationWithFolder(QLatin1String(folder), sounds);
        a->setSoundFrameStart(soundAt);
        all.push_back(a);
        return a;
    };
    for (const char* idle : {"quib_blink", "dorv_blink", "quib_impatient", "quib_listen", "dorv_listen"}) {
        plain(idle, SoundNames());
    }
    plain("dorv_shooes", sound("dorv_shooes_short"), 66);
    all.push_back(std::make_shared<TalkAnimation>(false, QStringLiteral("quib_talk")));
    all.push_back(std::make_shared<TalkAnimation>(false, QStringLiteral("dorv_talk")));
    all.push_back(SoundAnimation::animationWithFolder(QStringLiteral("quib_talk"), 0, 0,
                                                      SoundNames(QStringList{QString()})));
    std::vector<AnimationPtr> reactions;
    for (const auto& [name, at] :
         {std::pair{"quib_rolleyes", 0}, {"dorv_nodes", 0}, {"quib_yawn", 1}, {"dorv_scorn", 5}}) {
        auto a = plain(name, sound(name), at);
        QStringList frames = a->images();
        if (!frames.isEmpty()) {
            frames.removeFirst();
            a->setImages(frames);
        }
        reactions.push_back(a);
    }
    PermutationGenerator afterQuib({reactions[3], reactions[1]}, true, true);
    PermutationGenerator afterDorv({reactions[0], reactions[2]}, true, true);
    plain("quib_poke", sound("quib_poke"));
    plain("dorv_poke", sound("dorv_poke"));
    for (const auto& [name, at] : {std::pair{"quib_rotate_left", 9},
                                   {"quib_rotate_right", 10},
                                   {"dorv_rotate_left", 7},
                                   {"dorv_rotate_right", 8}}) {
        auto a = std::make_shared<SwipeRotateAnimation>(QLatin1String(name), sound(name));
        a->setSoundFrameStart(at);
        a->setRepeatFrameRestart(9);
        all.push_back(a);
    }
    plain("quib_dorv_fight", sound("quib_dorv_fight"));
    auto td = plain("technical_difficulties", sound("technical_difficulties"));
    if (!td->images().isEmpty()) {
        td->extendAnimationAtEndWithFrame(td->images().last(), 10);
    }
    td->extendAnimationAtBeginningWithAnimation(
        *SoundAnimation::animationWithFolder(QStringLiteral("snow_noise"), SoundNames()));
    auto box = std::make_shared<RepeatedAnimation>(QStringLiteral("dorv_box"), sound("quib_box_hit"));
    box->setRepeatSoundStartFrame(9);
    box->setRepeatStartFrame(9);
    all.push_back(box);
    all.push_back(SoundAnimation::animationWithFolder(QStringLiteral("dorv_gun_hit"), 0, 9,
                                                      SoundNames(QStringList{QString()})));
    all.push_back(SoundAnimation::animationWithFolder(QStringLiteral("dorv_gun_hit"), 10, 1 << 20,
                                                      sound("dorv_gun_hit")));
    all.push_back(SoundAnimation::animationWithFolder(QStringLiteral("dorv_gun_miss"), 10, 1 << 20,
                                                      sound("dorv_gun_miss")));
    auto horn = std::make_shared<GizmarHornAnimation>(QStringLiteral("quib_airhorn"), sound("horn"));
    horn->setLoopStartFrame(5);
    horn->setLoopEndFrame(7);
    horn->setRepeatStartFrame(5);
    horn->setPlayOutEnding(true);
    if (!horn->images().isEmpty()) {
        horn->extendAnimationAtEndWithFrame(horn->images().last(), 3);
    }
    all.push_back(horn);
    auto straw = std::make_shared<RepeatedAnimation>(QStringLiteral("quib_straw"), sound("quib_straw"));
    straw->setRepeatSoundStartFrame(3);
    straw->setRepeatStartFrame(3);
    all.push_back(straw);
    auto squirt =
        std::make_shared<InfiniteRepeatedAnimation>(QStringLiteral("quib_squirt"), sound("quib_squirt_loop"));
    squirt->setRepeatStartFrame(13);
    squirt->setRepeatEndFrame(18);
    squirt->setVariableRepeatCount(10000);
    squirt->setMinRepeatCount(10000);
    all.push_back(squirt);
    plain("app_intro", sound("newsIntro"));
    return all;
}

void useBundle()
{
    platform::Paths::setBundle(QStringLiteral(VELLUMCAST_BIN_DIR "/bundle"));
    platform::Device::setKind(platform::DeviceKind::Tablet);
}

void BM_BuildDeskAnimations(benchmark::State& state)
{
    useBundle();
    int frames = 0;
    for (auto _ : state) {
        const auto desk = buildDesk();
        frames = 0;
        for (const auto& a : desk) {
            frames += int(a->images().size());
        }
        benchmark::DoNotOptimize(frames);
    }
    state.counters["frames"] = frames;
    if (frames == 0) {
        state.SkipWithError("no frames: build the bundle target first");
    }
}
BENCHMARK(BM_BuildDeskAnimations)->Unit(benchmark::kMillisecond);

void BM_DecodeAndDrawStageFrame(benchmark::State& state)
{
    useBundle();
    const QString path = SoundAnimation::getAnimationsFolder().prepend(platform::Paths::bundle() + '/') +
                         QStringLiteral("quib_talk/quib_talk_0008.jpg");
    QImage canvas(1024, 768, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        const QImage frame(path);
        if (frame.isNull()) {
            state.SkipWithError("the stage frame is missing: build the bundle target first");
            break;
        }
        QPainter p(&canvas);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSize fitted = frame.size().scaled(canvas.size(), Qt::KeepAspectRatio);
        const QRect target(
            QPoint((canvas.width() - fitted.width()) / 2, (canvas.height() - fitted.height()) / 2), fitted);
        p.drawImage(target, frame);
        p.end();
        benchmark::DoNotOptimize(canvas.constBits());
    }
}
BENCHMARK(BM_DecodeAndDrawStageFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
