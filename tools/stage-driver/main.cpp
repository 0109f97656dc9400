#include "stagedriver.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vellumcast"));
    QStringList args = QApplication::arguments();
    args.removeFirst();
    StageDriver driver;
    QString error;
    if (!driver.configure(args, &error)) {
        std::fprintf(stderr,
                     "stage-driver: %s\nusage: stage-driver --script FILE --out DIR [options]\n"
                     "script lines: SECONDS COMMAND ARGS (tap X Y | tap NAME | touch-down/-move/-up X Y |\n"
                     "  swipe NAME left|right|up|down | press NAME | release NAME | screenshot FILE |\n"
                     "  resign-active | become-active | terminate | memory-warning | quit)\noptions:\n%s",
                     qPrintable(error), qPrintable(ProgramOptions::usage()));
        return 2;
    }
    return driver.run();
}
