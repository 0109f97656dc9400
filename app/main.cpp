#include "platform/foundation/clock.h"
#include "platform/foundation/qtscheduler.h"
#include "platform/services/analyticssink.h"
#include "platform/services/qtreachability.h"
#include "platform/ui/application.h"
#include "stage/echopalappdelegate.h"
#include "stage/programoptions.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vellumcast"));

    ProgramOptions options;
    QString error;
    QStringList args = QApplication::arguments();
    args.removeFirst();
    if (args.contains(QStringLiteral("--help"))) {
        std::printf("usage: vellumcast [options]\n%s", qPrintable(ProgramOptions::usage()));
        return 0;
    }
    if (!options.parse(args, nullptr, &error) || !options.apply(&error)) {
        std::fprintf(stderr, "vellumcast: %s\nusage: vellumcast [options]\n%s", qPrintable(error),
                     qPrintable(ProgramOptions::usage()));
        return 2;
    }

    platform::QtScheduler scheduler;
    platform::Scheduler::setShared(&scheduler);
    platform::QtReachability reachability;
    platform::Reachability::setShared(&reachability);
    platform::AnalyticsSink::shared().setTimeOrigin(platform::Clock::shared().now());

    EchopalAppDelegate delegate;
    delegate.setRedirectOutput(!options.verbose);
    auto& application = platform::Application::shared();
    application.setDelegate(&delegate);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&application] { application.terminate(); });
    application.launch(options.launchOptions());
    const int status = QApplication::exec();
    platform::Reachability::setShared(nullptr);
    platform::Scheduler::setShared(nullptr);
    return status;
}
