#include "platform/media/desktopmediapicker.h"

#include "platform/foundation/mainthread.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/trace.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>

#include <memory>

namespace platform {

DesktopMediaPicker::DesktopMediaPicker() = default;

// A dialog still up belongs to its window (or deletes itself on close); the picker may outlive
// the application object, so it never deletes one itself.
DesktopMediaPicker::~DesktopMediaPicker() = default;

QStringList DesktopMediaPicker::nameFilters()
{
    return {QStringLiteral("Videos (*.mp4 *.m4v *.mov *.3gp *.avi *.mkv *.webm *.mpg *.mpeg)"),
            QStringLiteral("All files (*)")};
}

void DesktopMediaPicker::pickVideo(QWidget* parent, Completion completion)
{
    if (m_dialog) {
        m_dialog->reject();
    }
    QWidget* owner = parent ? parent->window() : QApplication::activeWindow();
    // A stage drawn through a graphics view is a window only inside its scene: a dialog of its
    // own would be pulled into that scene, scaled with the stage, while the desktop showed an
    // empty window. The dialog belongs to the view's window instead.
    while (owner && owner->graphicsProxyWidget()) {
        const QGraphicsScene* scene = owner->graphicsProxyWidget()->scene();
        if (!scene || scene->views().isEmpty()) {
            break;
        }
        owner = scene->views().first()->window();
    }
    auto* dialog = new QFileDialog(owner, QObject::tr("Choose a video"), Paths::videos());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("mediaPicker"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilters(nameFilters());
    dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog = dialog;

    // Whichever way the dialog ends, the answer comes once and after this call has returned.
    auto answered = std::make_shared<bool>(false);
    auto answer = [answered, completion = std::move(completion)](std::optional<QString> path) {
        if (*answered) {
            return;
        }
        *answered = true;
        Trace::event(QStringLiteral("screen-closed"), QStringLiteral("mediaPicker"));
        if (completion) {
            MainThread::post([completion, path] { completion(path); });
        }
    };
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [answer](const QString& file) { answer(QDir::cleanPath(file)); });
    QObject::connect(dialog, &QDialog::rejected, dialog, [answer] { answer(std::nullopt); });
    QObject::connect(dialog, &QObject::destroyed, [answer] { answer(std::nullopt); });
    Trace::event(QStringLiteral("screen-shown"), QStringLiteral("mediaPicker"));
    dialog->open();
}

} // namespace platform
