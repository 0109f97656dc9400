/*
 * Shows a full-window simulated ad. It is a child of the window and watches the window's resize
 * events to refit itself and its close button. For a short moment it lets clicks through, and it
 * can close itself after a set time. `dismiss` runs only once: it cancels this screen's scheduled
 * tasks, hides it, records a trace event, schedules deletion, and only then runs the closed
 * callback. The destructor cancels any tasks still pending, if the scheduler is still alive.
 */
#include "platform/ads/simulatedadscreen.h"

#include "platform/foundation/scheduler.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/foundation/trace.h"
#include "platform/ui/dialogkeys.h"

#include <QEvent>
#include <QFont>
#include <QPainter>
#include <QPushButton>

namespace platform {

SimulatedAdScreen::SimulatedAdScreen(QWidget* window, const QString& network, const QString& label,
                                     QSize size, double closeAfterSeconds, std::function<void()> closed)
    : QWidget(window), m_network(network), m_label(label), m_size(size), m_closed(std::move(closed))
{
    setObjectName(QStringLiteral("simulatedAdScreen"));
    // Closing the widget also deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("simulatedAdClose"));
    DialogKeys::setCancelButton(m_close);
    connect(m_close, &QPushButton::clicked, this, [this] { dismiss(); });
    if (window) {
        // The screen filters the window's events to catch its resizes.
        window->installEventFilter(this);
    }
    fitToWindow();
    // A click already on its way when the ad comes up was meant for what lay under it: for its
    // first moment the ad lets clicks through.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    Scheduler::shared().after(
        kIgnoreClicksSeconds, this, [this] { setAttribute(Qt::WA_TransparentForMouseEvents, false); },
        QStringLiteral("takeClicks"));
    show();
    raise();
    Trace::event(QStringLiteral("screen-shown"), traceName());
    // A non-positive time means the screen stays until it is dismissed.
    if (closeAfterSeconds > 0) {
        Scheduler::shared().after(
            closeAfterSeconds, this, [this] { dismiss(); }, QStringLiteral("autoClose"));
    }
}

SimulatedAdScreen::~SimulatedAdScreen()
{
    if (Scheduler* scheduler = SharedInstance<Scheduler>::get()) {
        scheduler->cancelAll(this);
    }
}

QString SimulatedAdScreen::traceName() const
{
    return QStringLiteral("simulated %1 %2").arg(m_network, m_label);
}

void SimulatedAdScreen::dismiss(bool notify)
{
    // Later calls, from the button, the timer or the owner, return here, so the callback runs at
    // most once.
    if (m_done) {
        return;
    }
    m_done = true;
    Scheduler::shared().cancelAll(this);
    hide();
    Trace::event(QStringLiteral("screen-closed"), traceName());
    // The callback is moved out before it runs, so a call made from inside it finds nothing to
    // run. `deleteLater` defers deletion, so `this` is still valid while the callback runs.
    auto closed = std::move(m_closed);
    m_closed = nullptr;
    deleteLater();
    if (notify && closed) {
        closed();
    }
}

void SimulatedAdScreen::fitToWindow()
{
    if (QWidget* p = parentWidget()) {
        setGeometry(p->rect());
    } else {
        // Without a parent, the screen takes its own size, at least 320×240: 300×250 becomes
        // 320×250.
        resize(m_size.expandedTo(QSize(320, 240)));
    }
    // The close button reads at the size of the rest of the program's text, whatever the window.
    QFont f = m_close->font();
    f.setBold(true);
    // The font is one thirty-sixth of the height, but at least 16: a 1080-high window gives 30
    // pixels and a 480-high window gives 16.
    f.setPixelSize(std::max(16, height() / 36));
    m_close->setFont(f);
    m_close->adjustSize();
    // Padding is one font size wide and half of one high: at 30 pixels, the button grows by 30 ×
    // 15. The next line places it 16 pixels from the top-right corner.
    m_close->resize(m_close->width() + f.pixelSize(), m_close->height() + f.pixelSize() / 2);
    m_close->move(width() - m_close->width() - 16, 16);
}

bool SimulatedAdScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        fitToWindow();
    }
    // The base result is returned, so the window still gets its resize event.
    return QWidget::eventFilter(watched, event);
}

void SimulatedAdScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(20, 24, 32, 235));
    // The ad's own size is scaled to fit 80% of the screen. In a 1000×800 window, a 320×50 ad
    // becomes 800×125 and sits at (100, 337).
    const QSize fitted = m_size.scaled(size() * 0.8, Qt::KeepAspectRatio);
    const QRect panel((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(),
                      fitted.height());
    p.fillRect(panel, QColor(250, 214, 90));
    p.setPen(QPen(Qt::black, 3, Qt::DashLine));
    p.drawRect(panel.adjusted(2, 2, -2, -2));
    QFont f = font();
    f.setBold(true);
    // The text is one twelfth of the panel height, but at least 12: a 125-high panel gives 12.
    f.setPixelSize(std::max(12, panel.height() / 12));
    p.setFont(f);
    p.drawText(panel, Qt::AlignCenter | Qt::TextWordWrap,
               QStringLiteral("SIMULATION\n%1 %2 %3x%4\nnot a real ad: no network traffic")
                   .arg(m_network, m_label)
                   .arg(m_size.width())
                   .arg(m_size.height()));
}

} // namespace platform
