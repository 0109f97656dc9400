// Parsing the maker's grid document: what every launch with a cached grid and every grid answer
// costs on the main thread.

#include "ksx/ksxappsgrid.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/foundation/userdefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Reads the sample grid document from the source tree and returns it as text. If the file cannot
// be opened it returns an empty string, and the benchmarks then time a parse of empty text without
// stopping.
QString sampleGrid()
{
    QFile file(QStringLiteral(VELLUMCAST_SOURCE_DIR "/tools/maker-api/sample-grid.json"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void BM_ParseSampleGrid(benchmark::State& state)
{
    const QString text = sampleGrid();
    KsxAppsGrid grid;
    for (auto _ : state) {
        // The same grid object parses the document again on every pass, so each pass after the
        // first starts from the previous parse's result.
        const bool parsed = grid.updateAppsGridWithJSONStr(text, true);
        benchmark::DoNotOptimize(parsed);
    }
    // Throughput is the UTF-8 size of the document times the passes: for example, 1000 passes over
    // a 20000-byte file report 20 MB processed.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.toUtf8().size());
}
BENCHMARK(BM_ParseSampleGrid);

void BM_ParseSampleGridAndPreparePages(benchmark::State& state)
{
    const QString text = sampleGrid();
    KsxAppsGrid grid;
    for (auto _ : state) {
        (void)grid.updateAppsGridWithJSONStr(text, true);
        // Reading the group count after each parse keeps the parse result in use.
        benchmark::DoNotOptimize(grid.getGroupCount());
    }
}
BENCHMARK(BM_ParseSampleGridAndPreparePages);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    // The home must point at the throwaway directory before the shared user defaults below are
    // made. Those defaults stay alive for every benchmark run.
    platform::Paths::setHome(home.path());
    platform::ScopedShared<platform::UserDefaults> defaults;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
