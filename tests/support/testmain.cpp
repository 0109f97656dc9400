#include <QApplication>

#include <gtest/gtest.h>

// Every suite runs with a Qt application object, so widgets, timers and posted events work
// exactly as in the program; the offscreen platform keeps it headless.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
