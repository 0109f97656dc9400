/*
 * Starts the whole program headless under the stage driver: it settles the platform and
 * application identity, parses the command line with the driver's own options, then configures the
 * driver, claims the home folder and runs the script. Usage errors end with status 2, a home
 * already in use with 1, and otherwise the run's own result is returned.
 */
#include "stagedriver.h"

#include "ksx/ksxappsgriditem.h"
#include "platform/foundation/freedmemory.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

namespace {
// The script's commands as the parser knows them, so that the help never leaves one out.
QString scriptHelp()
{
    QString help =
        QStringLiteral("\nA script holds one event a line, SECONDS COMMAND ARGS, in any order of time:\n");
    // The usages come from the script parser itself, so a command added there shows up here
    // without a change to this text.
    for (const QString& usage : StageScript::commandUsages()) {
        help += QStringLiteral("  ") + usage + QLatin1Char('\n');
    }
    help += QStringLiteral(
        "press, release and tap by name act only on a view a person could touch: shown, enabled,\n"
        "inside the window and not under another screen or an alert; a row of a list out of\n"
        "sight is scrolled to first.\n"
        "Blank lines and lines starting with # are skipped.\n");
    return help;
}
} // namespace

int main(int argc, char** argv)
{
    // Called before the application object exists, ahead of every other allocation the run makes.
    platform::returnFreedMemoryToTheSystem();
    // Without a display the run still works on the offscreen platform; a value set in the
    // environment is kept, so a real window can be asked for by setting the variable.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vellumcast"));
    // As the program names itself to servers.
    QApplication::setApplicationVersion(KsxAppsGridItem::getAppVersion());
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Vellumcast"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Runs the whole program headless on a virtual clock from a script of timed events."));
    const QCommandLineOption help = parser.addHelpOption();
    StageDriver::addOptions(parser);
    // parse() rather than process(), so a bad option is reported here with exit status 2 instead
    // of by Qt's own exit, and --help can add the script help below.
    if (!parser.parse(QApplication::arguments())) {
        std::fprintf(stderr, "stage-driver: %s\nTry 'stage-driver --help'.\n",
                     qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        std::fputs(qPrintable(scriptHelp()), stdout);
        return 0;
    }
    StageDriver driver;
    // configure must come first: it settles the home folder and the other options that claimHome
    // and run rely on.
    if (const auto configured = driver.configure(parser); !configured) {
        std::fprintf(stderr, "stage-driver: %s\nTry 'stage-driver --help'.\n",
                     qPrintable(configured.errorMessage()));
        return 2;
    }
    // A home already held by another running program ends the run with status 1, before any of the
    // program is launched.
    if (const auto claimed = driver.claimHome(); !claimed) {
        std::fprintf(stderr, "stage-driver: %s\n", qPrintable(claimed.errorMessage()));
        return 1;
    }
    return driver.run();
}
