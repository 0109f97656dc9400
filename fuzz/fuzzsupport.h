#pragma once

#include "platform/foundation/paths.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

// What every fuzz target needs before its first input: the application object (offscreen) and
// a home folder of its own, so that nothing the target writes lands in the user's folders.
namespace fuzzsupport {

inline void initialise(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = QCoreApplication::instance() ? nullptr : new QApplication(*argc, *argv);
    (void)app;
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/vellumcast-fuzz-XXXXXX"));
    platform::Paths::setHome(home.path());
}

} // namespace fuzzsupport
