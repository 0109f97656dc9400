#pragma once

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPointer>
#include <QRect>
#include <QSize>

class QGraphicsProxyWidget;

namespace platform {

// The program's window in a desktop session. The stage keeps its own size in the device's
// points; the window scales it to whatever size the window has, keeping its aspect ratio, with
// black bars where the shapes differ, and every click and drag reaches the stage's views in
// stage points. F11 toggles full screen, which scales the same way; Ctrl+Q closes the window,
// the same way as its close button.
class StageWindow : public QGraphicsView
{
    Q_OBJECT

  public:
    explicit StageWindow(QWidget* parent = nullptr);
    ~StageWindow() override;
    StageWindow(const StageWindow&) = delete;
    StageWindow& operator=(const StageWindow&) = delete;

    // Shows `stage`, a top-level widget of a fixed size that stays owned by whoever made it,
    // and sizes the window to fit the screen's available area.
    void present(QWidget* stage);
    [[nodiscard]] QWidget* stage() const;
    // Hands the stage back, hidden, before its owner destroys it: a widget torn down while
    // shown inside the window takes the window's focus handling down with it.
    void release();

    // The size a window for a stage of `stage` points opens at on a screen whose free area is
    // `available`: as large as fits with the window's frame, the stage's shape kept.
    [[nodiscard]] static QSize initialSize(QSize stage, QRect available);
    // The factor from stage points to window pixels now.
    [[nodiscard]] double scale() const;
    // Where a point of the window falls on the stage, and back.
    [[nodiscard]] QPointF toStage(QPointF windowPoint) const;
    [[nodiscard]] QPointF fromStage(QPointF stagePoint) const;

    void toggleFullScreen();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;

  private:
    void fit();
    // Whether the stage paints every pixel of its rectangle, its own background included.
    [[nodiscard]] bool stageCoversItsRect() const;

    QGraphicsScene m_scene;
    QPointer<QGraphicsProxyWidget> m_proxy;
};

} // namespace platform
