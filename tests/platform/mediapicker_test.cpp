// The desktop's movie picker: a file dialog whose choice or cancel answers once, after the call.

#include "platform/media/desktopmediapicker.h"

#include <QApplication>
#include <QFileDialog>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGraphicsProxyWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QFileDialog* openDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<QFileDialog*>(w);
            d && d->isVisible() && d->objectName() == "mediaPicker") {
            return d;
        }
    }
    return nullptr;
}

TEST(DesktopMediaPicker, AChoiceOrACancelAnswersOnceAfterTheCall)
{
    QTemporaryDir dir;
    const QString movie = dir.filePath("clip.mp4");
    QFile(movie).open(QIODevice::WriteOnly);
    platform::DesktopMediaPicker picker;
    EXPECT_FALSE(picker.isCameraAvailable());

    struct Case
    {
        const char* what;
        std::function<void(QFileDialog*)> act;
        std::optional<QString> expected;
    };
    const std::vector<Case> cases = {
        {"chosen",
         [&](QFileDialog* d) {
             d->selectFile(movie);
             QMetaObject::invokeMethod(d, "accept");
         },
         movie},
        {"cancelled", [](QFileDialog* d) { d->reject(); }, std::nullopt},
        {"closed", [](QFileDialog* d) { d->close(); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::optional<QString>> answers;
        picker.pickVideo(nullptr, [&](const std::optional<QString>& path) { answers.push_back(path); });
        QFileDialog* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->nameFilters().first().contains("*.mp4"));
        c.act(dialog);
        EXPECT_TRUE(answers.empty()); // never from inside the dialog's own call
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0], c.expected);
    }

    // A second pick while one is up cancels the first.
    std::vector<std::optional<QString>> first;
    std::vector<std::optional<QString>> second;
    picker.pickVideo(nullptr, [&](const std::optional<QString>& p) { first.push_back(p); });
    picker.pickVideo(nullptr, [&](const std::optional<QString>& p) { second.push_back(p); });
    QCoreApplication::processEvents();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_FALSE(first[0]);
    ASSERT_NE(openDialog(), nullptr);
    openDialog()->reject();
    QCoreApplication::processEvents();
    EXPECT_EQ(second.size(), 1u);
}

TEST(DesktopMediaPicker, OverAStageDrawnInAGraphicsViewTheDialogIsAWindowOfTheView)
{
    // The program's stage is a widget embedded in a graphics view; a dialog parented to it would
    // be drawn inside the scene and leave an empty window on the desktop.
    QGraphicsScene scene;
    QGraphicsView view(&scene);
    auto* stage = new QWidget;
    stage->resize(1024, 768);
    auto* button = new QWidget(stage);
    scene.addWidget(stage);
    view.show();
    platform::DesktopMediaPicker picker;
    std::vector<std::optional<QString>> answers;
    picker.pickVideo(button, [&](const std::optional<QString>& path) { answers.push_back(path); });
    QCoreApplication::processEvents();
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->graphicsProxyWidget(), nullptr);
    EXPECT_EQ(dialog->parentWidget(), &view);
    dialog->reject();
    QCoreApplication::processEvents();
    EXPECT_EQ(answers.size(), 1u);
}

} // namespace
