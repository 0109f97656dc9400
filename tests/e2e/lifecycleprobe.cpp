// The program itself, ended from inside once its window is up, the way a person or the session
// ends it: lifecycleprobe close|ctrl-q|sigterm|fullscreen-sigterm [program options]. Its exit status is the
// program's.

#include "platform/ui/stagewindow.h"
#include "vellumcastprogram.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: lifecycleprobe close|ctrl-q|sigterm|fullscreen-sigterm [options]\n");
        return 64;
    }
    const std::string action = argv[1];
    // The action is not one of the program's options.
    for (int i = 1; i + 1 < argc; ++i) {
        argv[i] = argv[i + 1];
    }
    --argc;
    return runVellumcast(argc, argv, [action](platform::StageWindow& window) {
        // Once the idle show is under way, with its delayed calls pending.
        QTimer::singleShot(300, &window, [action, &window] {
            if (action == "close") {
                // What the window manager's close button delivers.
                window.windowHandle()->close();
            } else if (action == "fullscreen-sigterm") {
                window.toggleFullScreen();
                QTimer::singleShot(100, [] { ::kill(::getpid(), SIGTERM); });
            } else if (action == "ctrl-q") {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier, QStringLiteral("q"));
                QCoreApplication::sendEvent(window.windowHandle(), &press);
            } else {
                ::kill(::getpid(), SIGTERM);
            }
        });
    });
}
