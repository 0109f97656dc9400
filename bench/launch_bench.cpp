// Launch to the first stage frame, headless: the whole launch sequence (maker's library, share
// session, stage build with every animation's frame list, audio controller, intro) until the
// character view shows its first picture. Uses the generated bundle beside the binaries.

#include "ksx/ksxhttpproxyhelper.h"
#include "platform/audio/audiodevices.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/foundation/userdefaults.h"
#include "platform/foundation/virtualscheduler.h"
#include "platform/ui/alertview.h"
#include "platform/ui/application.h"
#include "platform/ui/imageview.h"
#include "stage/echopalappdelegate.h"
#include "stage/echopalviewcontroller.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <optional>

namespace {

void BM_LaunchToFirstStageFrame(benchmark::State& state)
{
    platform::VirtualClock clock;
    platform::VirtualScheduler scheduler(clock);
    platform::ScopedShared<platform::Clock> clockScope(clock);
    platform::ScopedShared<platform::Scheduler> schedulerScope(scheduler);
    platform::Paths::setBundle(QStringLiteral(VELLUMCAST_BIN_DIR "/bundle"));
    (void)platform::AudioDevices::configure("none", "null");
    KsxHttpProxyHelper::setHosts("127.0.0.1:1", "127.0.0.1:2");
    // Each launch with its own defaults and application, as a new process has them.
    std::optional<platform::ScopedShared<platform::UserDefaults>> defaults;
    std::optional<platform::ScopedShared<platform::Application>> application;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir home;
        platform::Paths::setHome(home.path());
        application.reset();
        defaults.reset();
        defaults.emplace();
        application.emplace();
        state.ResumeTiming();

        auto delegate = std::make_unique<EchopalAppDelegate>();
        platform::Application::shared().setDelegate(delegate.get());
        platform::Application::shared().launch({});
        QCoreApplication::processEvents();
        const bool shown = !delegate->getMainViewController()->myAnimatedView()->image().isNull();
        benchmark::DoNotOptimize(shown);
        if (!shown) {
            state.SkipWithError("no stage frame after the launch (is the bundle built?)");
        }

        state.PauseTiming();
        for (platform::AlertView* alert : platform::AlertView::visibleAlerts()) {
            alert->dismissWithClickedButtonIndex(0);
        }
        delegate.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LaunchToFirstStageFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
