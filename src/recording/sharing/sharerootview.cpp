#include "recording/sharing/sharerootview.h"

#include "platform/ui/device.h"

#include <QPainter>
#include <QResizeEvent>

namespace {

QSize panelSize()
{
    return platform::Device::isTablet() ? QSize(540, 620) : QSize(480, 320);
}

} // namespace

// Creates the fixed-size panel and sizes itself to the screen; each resize centres the panel
// again, and painting dims the whole view, blacking out the panel's area on a tablet.
ShareRootView::ShareRootView()
{
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("sharePanel"));
    m_panel->resize(panelSize());
    resize(platform::Device::screenSize());
}

void ShareRootView::resizeEvent(QResizeEvent*)
{
    // A 1024 by 768 view with a 540 by 620 panel places the panel at 242, 74.
    m_panel->move((width() - m_panel->width()) / 2, (height() - m_panel->height()) / 2);
}

void ShareRootView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 150));
    if (platform::Device::isTablet()) {
        p.fillRect(m_panel->geometry(), Qt::black);
    }
}
