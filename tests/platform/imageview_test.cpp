#include "platform/ui/imageview.h"

#include <QApplication>
#include <QImage>
#include <QWindow>

#include <gtest/gtest.h>

namespace {
class PaintCounter : public QObject
{
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        paints += e->type() == QEvent::Paint;
        return false;
    }
};
} // namespace

// The idle loop sets the same still picture over and over: only a new picture costs a redraw.
TEST(ImageView, RedrawsOnlyWhenThePictureChanges)
{
    QImage frame(64, 48, QImage::Format_RGB888);
    frame.fill(Qt::red);
    platform::ImageView view;
    view.resize(64, 48);
    view.show();
    for (int i = 0; i < 100 && !(view.windowHandle() && view.windowHandle()->isExposed()); ++i) {
        QApplication::processEvents();
    }
    PaintCounter counter;
    view.installEventFilter(&counter);
    view.setImage(frame);
    QApplication::processEvents();
    const int first = counter.paints;
    ASSERT_GE(first, 1);

    for (int i = 0; i < 5; ++i) {
        view.setImage(frame);
        QApplication::processEvents();
    }
    EXPECT_EQ(counter.paints, first);
    EXPECT_EQ(view.imageChanges(), 6); // every call still counts

    QImage next(64, 48, QImage::Format_RGB888);
    next.fill(Qt::blue);
    view.setImage(next);
    QApplication::processEvents();
    EXPECT_GT(counter.paints, first);
    EXPECT_EQ(QColor(view.grab().toImage().pixel(32, 24)), QColor(Qt::blue));
    EXPECT_EQ(view.image().format(), QImage::Format_RGB888); // what was set is what is read back
}
