// Building the frame list of a 45-second show on a busy stage: the base layer and three overlay
// layers changing every frame. It runs once, at the stop; it should take far less than one
// frame's time (0.1 s).

#include "platform/foundation/clock.h"
#include "platform/foundation/sharedinstance.h"
#include "recording/animrecording.h"

#include <benchmark/benchmark.h>

namespace {

void BM_FrameListOfBusyShow(benchmark::State& state)
{
    platform::VirtualClock clock;
    platform::ScopedShared<platform::Clock> clockScope(clock);
    AnimRecording rec;
    for (auto _ : state) {
        state.PauseTiming();
        rec.reInitForNewRecording();
        rec.startRecording();
        const double start = clock.now();
        for (int i = 0; i < 450; ++i) {
            clock.set(start + 0.1 * i);
            rec.addImage(QStringLiteral("/bundle/base/base_%1.jpg").arg(i));
            for (int layer : {1, 1000, 1001}) {
                rec.addImage(QStringLiteral("/bundle/layer%1/f_%2.jpg").arg(layer).arg(i), layer,
                             QPointF(10, 10), 1.0f);
            }
        }
        clock.set(start + 45.0);
        state.ResumeTiming();
        rec.stopRecording();
        benchmark::DoNotOptimize(rec.imagePaths().data());
    }
    state.counters["frames"] = double(rec.imagePaths().size());
}

} // namespace

BENCHMARK(BM_FrameListOfBusyShow)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
