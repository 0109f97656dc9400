// The TV's archive download as the program makes it: 60 MiB from the local stand-in through the
// redirecting reply, its reader taking everything as it comes into one buffer with the download's
// read-ahead.
// CPU is the process's (libcurl's receives, the event loop's wake-ups, the reader's copies); the
// stand-in runs in a process of its own. "wakeups" counts the reader's readyRead signals.

#include "ksx/ksxtestsupport.h"
#include "platform/foundation/freedmemory.h"
#include "platform/services/redirectfollowingreply.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>

namespace {

constexpr qint64 kBody = 60ll * 1024 * 1024;
constexpr qint64 kReadAhead = 256 * 1024;

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_Download60MiB(benchmark::State& state)
{
    ksxtest::MakerApi api;
    if (!api.isRunning()) {
        state.SkipWithError("the stand-in did not start");
        return;
    }
    api.rule(api.primary, "/big.zip", {{"body_size", QString::number(kBody)}});
    double cpu = 0;
    qint64 wakeups = 0;
    for (auto _ : state) {
        const double before = processCpuSeconds();
        QNetworkRequest request(QUrl(api.url(api.primary, "/big.zip")));
        request.setRawHeader("Accept-Encoding", "identity");
        const std::unique_ptr<QNetworkReply> reply(platform::RedirectFollowingReply::send(request, "GET"));
        reply->setReadBufferSize(kReadAhead);
        qint64 received = 0;
        QByteArray buffer(kReadAhead, Qt::Uninitialized);
        const auto take = [&] {
            for (qint64 n; (n = reply->read(buffer.data(), buffer.size())) > 0;)
                received += n;
        };
        QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [&] {
            take();
            ++wakeups;
        });
        ksxtest::waitUntil([&] { return reply->isFinished(); }, 60000);
        take();
        cpu += processCpuSeconds() - before;
        if (received != kBody || reply->error() != QNetworkReply::NoError)
            state.SkipWithError(qPrintable("short download: " + reply->errorString()));
    }
    const double n = double(state.iterations());
    state.counters["process_cpu_ms"] = 1000 * cpu / n;
    state.counters["wakeups"] = double(wakeups) / n;
    state.SetBytesProcessed(int64_t(state.iterations()) * kBody);
}
BENCHMARK(BM_Download60MiB)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The program's own allocator settings, which decide what the reader's buffers cost.
    platform::returnFreedMemoryToTheSystem();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
