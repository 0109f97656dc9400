#include "vellumcastprogram.h"

#include "platform/audio/audiodevices.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/qtscheduler.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/foundation/userdefaults.h"
#include "platform/media/desktopmailcomposer.h"
#include "platform/services/analyticssink.h"
#include "platform/services/qtreachability.h"
#include "platform/ui/application.h"
#include "platform/ui/stagewindow.h"
#include "platform/ui/terminationsignals.h"
#include "stage/echopalappdelegate.h"
#include "stage/programoptions.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QMessageBox>
#include <QNetworkAccessManager>

#include <cstdio>

namespace {

const char* const kName = "vellumcast";

// Whether a person sees a screen: a dialog can be answered there; elsewhere only standard error
// is read.
bool isWindowSession()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

int fail(const QString& message, int status)
{
    std::fprintf(stderr, "%s: %s\n", kName, qPrintable(message));
    return status;
}

// Forgets the delegate and the presenter when the program's scope ends, and takes the stage out
// of the window, before the objects they point at go.
struct ApplicationScope
{
    ApplicationScope(platform::ApplicationDelegate& delegate, platform::StageWindow& window) : m_window(window)
    {
        auto& application = platform::Application::shared();
        application.setWindowPresenter([&window](QWidget* stage) -> QWidget* {
            window.present(stage);
            return &window;
        });
        application.setDelegate(&delegate);
    }
    ~ApplicationScope()
    {
        auto& application = platform::Application::shared();
        application.setDelegate(nullptr);
        application.setWindowPresenter(nullptr);
        m_window.release();
    }
    ApplicationScope(const ApplicationScope&) = delete;
    ApplicationScope& operator=(const ApplicationScope&) = delete;

  private:
    platform::StageWindow& m_window;
};

} // namespace

int runVellumcast(int& argc, char** argv, const std::function<void(platform::StageWindow&)>& afterLaunch)
{
    // The command line first, without a window system: help and errors need no display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The news desk, in a window."));
    const QCommandLineOption help = parser.addHelpOption();
    ProgramOptions::addTo(parser);
    if (!parser.parse(arguments)) {
        return fail(parser.errorText() + QStringLiteral("\nTry 'vellumcast --help'."), 2);
    }
    if (parser.isSet(help)) {
        // Without an application object the parser does not know the program's name.
        QString text = parser.helpText();
        text.replace(QStringLiteral("<executable_name>"), QString::fromLatin1(kName));
        std::fputs(qPrintable(text), stdout);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        return fail(QStringLiteral("unexpected argument \"%1\"\nTry 'vellumcast --help'.")
                        .arg(parser.positionalArguments().constFirst()),
                    2);
    }
    ProgramOptions options;
    if (auto read = options.read(parser); !read) {
        return fail(read.errorMessage() + QStringLiteral("\nTry 'vellumcast --help'."), 2);
    }
    if (options.listAudioDevices) {
        QCoreApplication core(argc, argv);
        std::fputs(qPrintable(platform::AudioDevices::describeDevices()), stdout);
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kName));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Vellumcast"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kName));
    if (auto applied = options.apply(); !applied) {
        return fail(applied.errorMessage(), 2);
    }
    if (auto bundle = options.checkBundle(); !bundle) {
        if (isWindowSession()) {
            const QString why = bundle.errorMessage();
            QMessageBox::critical(nullptr, QStringLiteral("Vellumcast"), why.left(1).toUpper() + why.mid(1));
        }
        return fail(bundle.errorMessage(), 1);
    }

    QApplication::setWindowIcon(QIcon(platform::Paths::bundlePath(QStringLiteral("vellumcast.png"))));

    // The shared services first, so that everything made after them can use them until it
    // goes: scopes end in the reverse order.
    platform::ScopedShared<platform::Scheduler> scheduler(std::make_unique<platform::QtScheduler>());
    platform::ScopedShared<platform::Reachability> reachability(std::make_unique<platform::QtReachability>());
    platform::AnalyticsSink::shared().setTimeOrigin(platform::Clock::shared().now());
    platform::TerminationSignals termination;
    platform::StageWindow window;
    EchopalAppDelegate delegate;
    delegate.setRedirectOutput(!options.verbose);
    ApplicationScope scope(delegate, window);

    auto& application = platform::Application::shared();
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [&application] { application.terminate(); });
    application.launch(options.launchOptions());
    if (window.stage()) {
        window.show();
        platform::DesktopMailComposer::lookForMailProgram();
    }
    if (afterLaunch) {
        afterLaunch(window);
    }
    const int status = QApplication::exec();
    // Transfers still under way end here, while the application can still run what the network
    // leaves to its deferred deletions: left to the application's own destructor, they would
    // outlive its event loop.
    qDeleteAll(app.findChildren<QNetworkAccessManager*>(Qt::FindDirectChildrenOnly));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Preferences are written on a thread of their own: what the last moments changed is on disk
    // before the program says it ended.
    platform::UserDefaults::standard().flush();
    // A speaker given as a file holds what was played, however the session ended.
    if (const auto written = platform::AudioDevices::flushCapture(); !written) {
        return fail(QStringLiteral("--audio-out: %1").arg(written.errorMessage()), status != 0 ? status : 1);
    }
    return status;
}
