/*
 * Shows, hides and closes the panels laid over the share screen, tracing each showing as
 * view-shown and each hiding or closing as view-closed under the panel's object name.
 */
#include "recording/sharepanel.h"

#include "platform/foundation/trace.h"

#include <QWidget>

namespace sharepanel {

void show(QWidget* panel)
{
    panel->show();
    panel->raise();
    platform::Trace::event(QStringLiteral("view-shown"), panel->objectName());
}

void hide(QWidget* panel)
{
    if (panel && !panel->isHidden()) {
        panel->hide();
        platform::Trace::event(QStringLiteral("view-closed"), panel->objectName());
    }
}

void close(QWidget* panel)
{
    panel->hide();
    panel->deleteLater();
    platform::Trace::event(QStringLiteral("view-closed"), panel->objectName());
}

} // namespace sharepanel
