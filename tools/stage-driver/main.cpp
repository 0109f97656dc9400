#include "stagedriver.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

namespace {
const char* const kScriptHelp =
    "\nA script holds one event a line, SECONDS COMMAND ARGS, in any order of time:\n"
    "  tap X Y | tap NAME | touch-down X Y | touch-move X Y | touch-up X Y |\n"
    "  swipe NAME left|right|up|down | press NAME | release NAME | screenshot FILE |\n"
    "  key KEY (F11, Ctrl+Q) | resign-active | become-active | terminate | memory-warning | quit |\n"
    "  dump-recording | export-movie mp4|avi | memory LABEL\n"
    "Blank lines and lines starting with # are skipped.\n";
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vellumcast"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Runs the whole program headless on a virtual clock from a script of timed events."));
    const QCommandLineOption help = parser.addHelpOption();
    StageDriver::addOptions(parser);
    if (!parser.parse(QApplication::arguments())) {
        std::fprintf(stderr, "stage-driver: %s\nTry 'stage-driver --help'.\n", qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        std::fputs(kScriptHelp, stdout);
        return 0;
    }
    StageDriver driver;
    QString error;
    if (!driver.configure(parser, &error)) {
        std::fprintf(stderr, "stage-driver: %s\nTry 'stage-driver --help'.\n", qPrintable(error));
        return 2;
    }
    return driver.run();
}
