#include "platform/ui/stagewindow.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// Room left for the window's title bar and borders, which are not known before it is shown.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 48;
} // namespace

StageWindow::StageWindow(QWidget* parent) : QGraphicsView(parent)
{
    setObjectName(QStringLiteral("stageWindow"));
    setScene(&m_scene);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignCenter);
    setBackgroundBrush(Qt::black);
    // The view paints every pixel itself, the bars in its background colour: neither the
    // window nor the viewport fills its background first at each repaint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setRenderHint(QPainter::SmoothPixmapTransform);
    setRenderHint(QPainter::Antialiasing);
    setMinimumSize(160, 120);
}

StageWindow::~StageWindow()
{
    // The stage belongs to its maker; the scene must not take it along.
    release();
}

void StageWindow::release()
{
    if (!m_proxy) {
        return;
    }
    if (QWidget* stage = m_proxy->widget()) {
        stage->hide();
        m_proxy->setWidget(nullptr);
    }
    delete m_proxy;
}

void StageWindow::present(QWidget* stage)
{
    // A stage the program closes itself must not end the session on its own.
    stage->setAttribute(Qt::WA_QuitOnClose, false);
    // Embedding shows the widget; its maker may still be filling it and show it when ready,
    // and views it adds in between must come up with it.
    const bool shown = stage->isVisible();
    m_proxy = m_scene.addWidget(stage);
    if (!shown) {
        stage->hide();
    }
    m_scene.setSceneRect(QRectF(QPointF(0, 0), QSizeF(stage->size())));
    setWindowTitle(stage->windowTitle());
    const QScreen* screen = this->screen();
    resize(screen ? initialSize(stage->size(), screen->availableGeometry()) : stage->size());
    fit();
}

QWidget* StageWindow::stage() const
{
    return m_proxy ? m_proxy->widget() : nullptr;
}

QSize StageWindow::initialSize(QSize stage, QRect available)
{
    if (stage.isEmpty()) {
        return stage;
    }
    const double room = std::min(double(available.width() - kFrameWidth) / stage.width(),
                                 double(available.height() - kFrameHeight) / stage.height());
    // Scaled to the screen both ways: a phone's 480 x 320 points would be a stamp on a desktop.
    const double factor = std::max(room, 0.1);
    return QSize(int(std::lround(stage.width() * factor)), int(std::lround(stage.height() * factor)));
}

double StageWindow::scale() const
{
    return transform().m11();
}

QPointF StageWindow::toStage(QPointF windowPoint) const
{
    return mapToScene(windowPoint.toPoint());
}

QPointF StageWindow::fromStage(QPointF stagePoint) const
{
    return viewportTransform().map(stagePoint);
}

void StageWindow::toggleFullScreen()
{
    if (isFullScreen()) {
        showNormal();
    } else {
        showFullScreen();
    }
}

void StageWindow::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    fit();
}

void StageWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F11 && !(event->modifiers() & ~Qt::KeypadModifier)) {
        toggleFullScreen();
        return;
    }
    if (event->key() == Qt::Key_Q && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        close();
        return;
    }
    QGraphicsView::keyPressEvent(event);
}

bool StageWindow::stageCoversItsRect() const
{
    const QWidget* stage = this->stage();
    if (!stage || !m_proxy->isVisible() || m_proxy->effectiveOpacity() < 1.0 || m_proxy->graphicsEffect() ||
        stage->graphicsEffect() || !stage->mask().isEmpty()) {
        return false;
    }
    // Drawn in the scene as a window is, the stage fills its background before its views
    // unless it leaves it see-through.
    return stage->testAttribute(Qt::WA_OpaquePaintEvent) ||
           (!stage->testAttribute(Qt::WA_NoSystemBackground) &&
            !stage->testAttribute(Qt::WA_TranslucentBackground) &&
            stage->palette().brush(stage->backgroundRole()).isOpaque());
}

void StageWindow::drawBackground(QPainter* painter, const QRectF& rect)
{
    // The background shows only in the bars, and where the stage is see-through or hidden:
    // filling under a stage that paints all of its rectangle costs a fill at every frame.
    QRegion bare(rect.toAlignedRect());
    if (stageCoversItsRect()) {
        // Filled still: a strip of two window pixels along the stage's edges, where a pixel the
        // window cuts across shows the stage's edge blended over the background.
        const int edge = int(std::ceil(2.0 / std::max(scale(), 0.01)));
        bare -= m_proxy->sceneBoundingRect().toAlignedRect().adjusted(edge, edge, -edge, -edge);
    }
    for (const QRect& part : bare) {
        painter->fillRect(part, backgroundBrush());
    }
}

void StageWindow::fit()
{
    const QRectF stage = m_scene.sceneRect();
    if (stage.isEmpty() || viewport()->width() <= 0 || viewport()->height() <= 0) {
        return;
    }
    const double factor =
        std::min(viewport()->width() / stage.width(), viewport()->height() / stage.height());
    setTransform(QTransform::fromScale(factor, factor));
    centerOn(stage.center());
    // Centring moves what is on screen by whole pixels while the stage lands at a fraction of
    // one: the stage's antialiased edge would stay behind in the bars as a stray line (as it
    // did after leaving full screen). A new size or state is rare, so all of it is drawn anew.
    viewport()->update();
}

void StageWindow::changeEvent(QEvent* event)
{
    QGraphicsView::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        viewport()->update();
    }
}

} // namespace platform
