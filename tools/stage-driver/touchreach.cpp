#include "touchreach.h"

#include "platform/ui/alertview.h"

#include <QAbstractScrollArea>
#include <QRect>
#include <QWidget>

namespace touchreach {

namespace {

QRect rectIn(const QWidget* window, const QWidget* view)
{
    return view == window ? window->rect() : QRect(view->mapTo(window, QPoint(0, 0)), view->size());
}

bool holds(const QWidget* view, const QWidget* hit)
{
    return hit == view || view->isAncestorOf(hit);
}

// What lies over `view` where the finger lands: the alert, or the outermost view above it that
// is not one of the views it sits in (a screen presented over the stage, a panel).
QString coverOf(QWidget* window, QWidget* view, QWidget* hit)
{
    for (QWidget* w = hit; w && w != window; w = w->parentWidget()) {
        if (const auto* alert = qobject_cast<const platform::AlertView*>(w)) {
            return QStringLiteral("the alert \"%1\"")
                .arg(alert->message().isEmpty() ? alert->title() : alert->message());
        }
    }
    QWidget* cover = hit;
    while (cover && cover->parentWidget() && cover->parentWidget() != window &&
           !cover->parentWidget()->isAncestorOf(view)) {
        cover = cover->parentWidget();
    }
    return cover ? describe(cover) : describe(window);
}

// The screen a view belongs to: the view right under the window that holds it.
QWidget* screenOf(QWidget* window, QWidget* view)
{
    QWidget* w = view;
    while (w && w->parentWidget() && w->parentWidget() != window) {
        w = w->parentWidget();
    }
    return w && w->parentWidget() == window ? w : nullptr;
}

} // namespace

QString describe(const QWidget* view)
{
    return view->objectName().isEmpty() ? QString::fromLatin1(view->metaObject()->className())
                                        : view->objectName();
}

platform::Result<QPoint> pointOn(QWidget* window, QWidget* view)
{
    for (QWidget* w = view; w && w != window; w = w->parentWidget()) {
        if (w->isHidden()) {
            return platform::failure(
                w == view ? QStringLiteral("it is not shown")
                          : QStringLiteral("it sits in %1, which is not shown").arg(describe(w)));
        }
    }
    if (!view->isVisible()) {
        return platform::failure(QStringLiteral("it is not shown"));
    }
    if (!view->isEnabled()) {
        return platform::failure(QStringLiteral("it is disabled"));
    }
    // The part in sight: what the window and every view it sits in leave of it.
    QRect seen = rectIn(window, view) & window->rect();
    if (seen.isEmpty()) {
        return platform::failure(QStringLiteral("it is outside the window"));
    }
    for (QWidget* w = view->parentWidget(); w && w != window; w = w->parentWidget()) {
        const QRect clipped = seen & rectIn(window, w);
        if (clipped.isEmpty()) {
            return platform::failure(QStringLiteral("it is outside what %1 shows").arg(describe(w)));
        }
        seen = clipped;
    }
    // A view that lets touches through (a region its screen measures touches against) is
    // reached when the touch stays with its screen: no other screen or alert is over it.
    QWidget* screen = screenOf(window, view);
    bool letsTouchesThrough = false;
    for (const QWidget* w = view; w && w != window; w = w->parentWidget()) {
        letsTouchesThrough = letsTouchesThrough || w->testAttribute(Qt::WA_TransparentForMouseEvents);
    }
    auto lands = [&](QPoint p) {
        QWidget* hit = window->childAt(p);
        if (!hit || holds(view, hit) || hit->isAncestorOf(view)) {
            return true;
        }
        return letsTouchesThrough && screen && holds(screen, hit);
    };
    const QPoint middle = seen.center();
    if (lands(middle)) {
        return middle;
    }
    // A corner of it may still be free: a person aims there.
    constexpr int kSteps = 6;
    for (int i = 1; i < kSteps; ++i) {
        for (int j = 1; j < kSteps; ++j) {
            const QPoint p(seen.left() + seen.width() * j / kSteps, seen.top() + seen.height() * i / kSteps);
            if (lands(p)) {
                return p;
            }
        }
    }
    return platform::failure(
        QStringLiteral("it is covered by %1").arg(coverOf(window, view, window->childAt(middle))));
}

QAbstractScrollArea* listHiding(QWidget* view)
{
    for (QWidget* w = view->parentWidget(); w; w = w->parentWidget()) {
        auto* list = qobject_cast<QAbstractScrollArea*>(w);
        if (!list || !list->viewport()->isAncestorOf(view)) {
            continue;
        }
        const QRect inViewport(view->mapTo(list->viewport(), QPoint(0, 0)), view->size());
        const QRect shown = list->viewport()->rect();
        // A view taller than the list is in sight once it fills the list.
        const bool inSight = inViewport.height() <= shown.height()
                                 ? inViewport.top() >= shown.top() && inViewport.bottom() <= shown.bottom()
                                 : inViewport.top() <= shown.top() && inViewport.bottom() >= shown.bottom();
        if (!inSight) {
            return list;
        }
    }
    return nullptr;
}

int scrollDirection(QAbstractScrollArea* list, QWidget* view)
{
    const QRect inViewport(view->mapTo(list->viewport(), QPoint(0, 0)), view->size());
    return inViewport.top() < list->viewport()->rect().top() ? -1 : 1;
}

} // namespace touchreach
