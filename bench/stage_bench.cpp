// The news desk's two costs that the user can feel: building every anchor animation at launch
// (folder listings and frame paths, no image decoding), and showing one stage frame (decoding a
// full-stage JPEG and drawing it into the character view's picture).

#include "engine/soundanimation.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/foundation/virtualscheduler.h"
#include "platform/ui/device.h"
#include "stage/vellumcastviewcontroller.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Both benchmarks call this first, so the stage paths resolve in the generated bundle beside the
// binaries, as seen on a tablet.
void useBundle()
{
    platform::Paths::setBundle(QStringLiteral(VELLUMCAST_BIN_DIR "/bundle"));
    platform::Device::setKind(platform::DeviceKind::Tablet);
}

void BM_BuildDeskAnimations(benchmark::State& state)
{
    useBundle();
    // The virtual clock and scheduler stay installed as the shared instances while the loop runs,
    // so each build uses virtual time.
    platform::VirtualClock clock;
    platform::VirtualScheduler scheduler(clock);
    platform::ScopedShared<platform::Clock> clockScope(clock);
    platform::ScopedShared<platform::Scheduler> schedulerScope(scheduler);
    int frames = 0;
    for (auto _ : state) {
        // Each pass builds a new desk, so every build starts with no animations retained.
        VellumcastViewController desk;
        desk.buildStageAnimations();
        // The total is reset on each pass so the counter reports one build's frames, not a sum
        // over passes.
        frames = 0;
        for (const auto& a : desk.retainedAnimations()) {
            frames += int(a->images().size());
        }
        benchmark::DoNotOptimize(frames);
    }
    state.counters["frames"] = frames;
    // Zero frames means the bundle held no animation frames, so the result is reported as an
    // error.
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
    // The canvas is made once and drawn over on every pass, so only the decode and the draw are
    // timed.
    QImage canvas(1024, 768, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        const QImage frame(path);
        if (frame.isNull()) {
            state.SkipWithError("the stage frame is missing: build the bundle target first");
            break;
        }
        QPainter p(&canvas);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The frame is fitted inside the canvas and centred. A 2048 x 1536 frame fills the 1024 x
        // 768 canvas exactly. A 1024 x 576 frame stays 1024 x 576 and is drawn at y = (768 - 576)
        // / 2 = 96.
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
    // The offscreen platform has to be chosen before the QApplication exists, so no display is
    // needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
