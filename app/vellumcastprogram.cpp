#include "vellumcastprogram.h"

#include "ksx/ksxappsgriditem.h"
#include "platform/audio/audiodevices.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/log.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/qtscheduler.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/foundation/userdefaults.h"
#include "platform/media/desktopmailcomposer.h"
#include "platform/services/analyticssink.h"
#include "platform/services/qtreachability.h"
#include "platform/services/secretstore.h"
#include "platform/ui/application.h"
#include "platform/ui/singleinstance.h"
#include "platform/ui/stagewindow.h"
#include "platform/ui/terminationsignals.h"
#include "stage/echopalappdelegate.h"
#include "stage/programoptions.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QIcon>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>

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

QString environment(const char* name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

// The window system Qt will be asked for: "-platform NAME" on the command line, then
// QT_QPA_PLATFORM; empty for Qt's own choice.
QString requestedPlatform(const QStringList& arguments)
{
    const qsizetype at = arguments.indexOf(QStringLiteral("-platform"));
    const QString name =
        at >= 0 && at + 1 < arguments.size() ? arguments[at + 1] : environment("QT_QPA_PLATFORM");
    return name.section(QLatin1Char(':'), 0, 0).section(QLatin1Char(';'), 0, 0).trimmed();
}

// Why no window can be opened, or an empty string when a display is there to try. Qt itself
// would abort with a core dump, which tells a person in a plain shell nothing.
QString missingDisplay(const QStringList& arguments)
{
    const QString platform = requestedPlatform(arguments);
    const bool x11 = !environment("DISPLAY").isEmpty();
    const bool wayland = !environment("WAYLAND_DISPLAY").isEmpty();
    if (platform.isEmpty() && !x11 && !wayland) {
        return QStringLiteral("DISPLAY and WAYLAND_DISPLAY are unset");
    }
    if (platform == QLatin1String("xcb") && !x11) {
        return QStringLiteral("DISPLAY is unset");
    }
    return {};
}

QString noDisplayAdvice()
{
    return QStringLiteral(
        "it needs a desktop session to open its window in (scripts/run shows the show headless "
        "without one)");
}

// Catches the fatal message of a window system that cannot be reached although it was named
// (a DISPLAY whose server is gone), while the application object is being made.
void failWithoutDisplay(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s: cannot open a window: %s\n%s: %s\n", kName,
                     qPrintable(message.section(QLatin1Char('\n'), 0, 0)), kName,
                     qPrintable(noDisplayAdvice()));
        std::_Exit(1);
    }
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

// Brings the window to the front for another copy started on the same home.
void bringToFront(QWidget& window)
{
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
    platform::logInfo(
        QStringLiteral("another copy was started on this home: the window was brought to the front"));
}

// Forgets the delegate and the presenter when the program's scope ends, and takes the stage out
// of the window, before the objects they point at go.
struct ApplicationScope
{
    ApplicationScope(platform::ApplicationDelegate& delegate, platform::StageWindow& window)
        : m_window(window)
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
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Print the name and version, then exit."));
    parser.addOption(version);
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
    if (parser.isSet(version)) {
        std::printf("Vellumcast %s\n", qPrintable(KsxAppsGridItem::getAppVersion()));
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

    if (const QString missing = missingDisplay(arguments); !missing.isEmpty()) {
        return fail(QStringLiteral("no display (%1): %2").arg(missing, noDisplayAdvice()), 1);
    }
    const QtMessageHandler previousHandler = qInstallMessageHandler(failWithoutDisplay);
    QApplication app(argc, argv);
    qInstallMessageHandler(previousHandler);
    QApplication::setApplicationName(QString::fromLatin1(kName));
    // Also the User-Agent of every request that names no other ("Vellumcast/1.0").
    QApplication::setApplicationVersion(KsxAppsGridItem::getAppVersion());
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Vellumcast"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kName));
    if (auto applied = options.apply(); !applied) {
        return fail(applied.errorMessage(), 2);
    }
    // Before anything is written to the home: a second copy hands over to the first.
    const QString guarded = platform::Paths::preferences();
    QDir().mkpath(guarded);
    platform::SingleInstance instance(guarded);
    const QString home = QDir::toNativeSeparators(options.home.isEmpty() ? guarded : options.home);
    switch (instance.claim()) {
    case platform::SingleInstance::Claim::HandedOver:
        std::fprintf(stderr, "%s: already running on this home (%s); its window was brought to the front\n",
                     kName, qPrintable(home));
        return 0;
    case platform::SingleInstance::Claim::Busy:
        return fail(
            QStringLiteral("already running on this home (%1), and it does not answer; close it first, or "
                           "give this copy another --home")
                .arg(home),
            1);
    case platform::SingleInstance::Claim::Owner:
    case platform::SingleInstance::Claim::Unguarded:
        break;
    }
    // Said here, before the program's own output goes to the null device.
    if (const QString missing = platform::AudioDevices::inputMissingReason(); !missing.isEmpty()) {
        std::fprintf(stderr, "%s: %s: the anchors will not hear anything\n", kName,
                     qPrintable(missing.left(1).toLower() + missing.mid(1)));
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
    platform::ScopedShared<platform::SecretStore> secrets(std::make_unique<platform::DesktopSecretStore>());
    platform::AnalyticsSink::shared().setTimeOrigin(platform::Clock::shared().now());
    platform::TerminationSignals termination;
    platform::StageWindow window;
    EchopalAppDelegate delegate;
    delegate.setRedirectOutput(!options.verbose);
    ApplicationScope scope(delegate, window);
    instance.setActivationHandler([&window] { bringToFront(window); });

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
    instance.setActivationHandler({});
    // What was left to deferred deletion (a reply its reader let go, a view the stage replaced)
    // goes here, while the application can still run it: left to the application's own
    // destructor, it would outlive the event loop.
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
