/*
 * Draws a placeholder banner and routes the scripted answers and clicks of its SimulatedAdNetwork
 * to the listener. load() logs the request and hands scheduleAnswer one closure for a fill, which
 * counts the load and repaints, and one for a failure. Each reaches only the listener callbacks
 * set at the time it runs. A click opens the landing-page screen only after a load, when the
 * script allows it and no modal is up.
 */
#include "platform/ads/simulatedbannerview.h"

#include <QMouseEvent>
#include <QFontMetrics>
#include <QPainter>

namespace platform {

SimulatedBannerView::SimulatedBannerView(const QString& network, const QString& title, QSize size,
                                         const QVariantMap& parameters)
    : m_network(network, title, QStringLiteral("banner")), m_bannerSize(size)
{
    setObjectName(QStringLiteral("simulatedBanner_") + network);
    resize(size);
    m_network.logCall(QStringLiteral("create"), parameters);
}

void SimulatedBannerView::detach()
{
    m_network.logCall(QStringLiteral("detach delegate"));
    // Pending answers are cancelled along with the listener being cleared.
    m_network.cancelAnswers();
    m_listener = {};
}

void SimulatedBannerView::load(const QString& operation, const QVariantMap& parameters)
{
    m_network.logCall(operation, parameters);
    m_network.scheduleAnswer(
        [this] {
            ++m_loadedCount;
            update();
            // The callback is copied before it runs, so a listener replaced from inside it does
            // not destroy the function being executed.
            if (auto callback = m_listener.loaded) {
                callback();
            }
        },
        [this] {
            if (auto callback = m_listener.failed) {
                callback();
            }
        });
}

void SimulatedBannerView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(250, 214, 90));
    p.setPen(QPen(QColor(150, 90, 0), 2, Qt::DashLine));
    p.drawRect(rect().adjusted(1, 1, -2, -2));
    const QString text = QStringLiteral("SIMULATED %1 banner %2x%3 - not a real ad")
                             .arg(m_network.title())
                             .arg(m_bannerSize.width())
                             .arg(m_bannerSize.height());
    const QRect box = rect().adjusted(6, 2, -6, -2);
    QFont f = font();
    f.setBold(true);
    // Starts at a quarter of the height, kept between 9 and 22 px: a 50 px tall banner starts at
    // 12 px, then shrinks until the text fits on one line or reaches 9.
    f.setPixelSize(std::clamp(height() / 4, 9, 22));
    // One line where a smaller size allows it: a wrap leaves a word or two alone below.
    while (f.pixelSize() > 9 && QFontMetrics(f).horizontalAdvance(text) > box.width()) {
        f.setPixelSize(f.pixelSize() - 1);
    }
    p.setFont(f);
    p.setPen(QColor(60, 40, 0));
    p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, text);
}

void SimulatedBannerView::mousePressEvent(QMouseEvent* event)
{
    // Accepted even when ignored, so the press is not passed on to the parent widget.
    event->accept();
    if (!hasLoaded() || !m_network.behaviour().modalOnClick || m_network.isModalUp()) {
        return;
    }
    m_network.logCall(QStringLiteral("click"));
    if (auto callback = m_listener.modalOpened) {
        callback();
    }
    m_network.openScreen(this, QStringLiteral("banner landing page"), QSize(800, 600), [this] {
        if (auto callback = m_listener.modalClosed) {
            callback();
        }
    });
}

} // namespace platform
