#pragma once

#include "platform/foundation/result.h"

#include <QPoint>
#include <QString>

class QAbstractScrollArea;
class QWidget;

// Where a person's finger can reach a view of the stage, or why it cannot: the view must be
// shown (it and every view it sits in), enabled, inside the window, and the topmost view where
// the finger lands, so that a screen or an alert above it keeps the touch for itself.
namespace touchreach {

// A point of `view` in `window`'s coordinates where a touch lands on it or on one of its
// children (or, for a view that lets touches through, on what holds it): the middle of its part
// in sight when that is free, else another free point of it.
// Without one, the reason ("it is not shown", "it is covered by ...").
[[nodiscard]] platform::Result<QPoint> pointOn(QWidget* window, QWidget* view);

// The innermost list (a scroll area) that holds `view` without showing all of it: a person
// scrolls it before touching the view. Null when the view is in sight or in no list.
[[nodiscard]] QAbstractScrollArea* listHiding(QWidget* view);

// Which way `list` must scroll to bring `view` into sight: +1 further down the list, -1 back up.
[[nodiscard]] int scrollDirection(QAbstractScrollArea* list, QWidget* view);

// A view as a message names it: its object name, or its kind when it has none.
[[nodiscard]] QString describe(const QWidget* view);

} // namespace touchreach
