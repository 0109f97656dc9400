#pragma once

#include <QObject>
#include <QPointer>
#include <QPointF>

#include <vector>

class QWidget;

namespace platform {

// One finger on the screen, as a phone reports it: an id that stays the same from touch-down to
// lift-off, and where it is now in the receiving view's coordinates.
struct Touch
{
    int id = 0;
    QPointF location;
};

// The receiving end of touches: a screen that tracks fingers the way a phone delivers them.
// `view` is the view the touches happened in.
class TouchReceiver
{
  public:
    virtual ~TouchReceiver() = default;
    virtual void touchesBegan(const std::vector<Touch>& touches) = 0;
    virtual void touchesMoved(const std::vector<Touch>& touches, QWidget* view) = 0;
    virtual void touchesEnded(const std::vector<Touch>& touches, QWidget* view) = 0;
    virtual void touchesCancelled(const std::vector<int>& touches) = 0;
};

// Turns the desktop's mouse and touch-screen events on the watched views into the phone's touch
// calls. The left mouse button is one finger (id kMouseTouch) from press to release; touch-screen
// points keep their own ids, moved clear of the mouse's. Locations are given in the reference
// view, an ancestor of the watched views. The watched views' other events pass on untouched.
class TouchTranslator : public QObject
{
    Q_OBJECT

  public:
    static constexpr int kMouseTouch = 1;
    static constexpr int kFirstScreenTouch = 1000;

    explicit TouchTranslator(TouchReceiver* receiver, QObject* parent = nullptr);

    void setReferenceView(QWidget* view) { m_reference = view; }
    // Starts translating the events of `view` (idempotent). Whether the view receives touch-screen
    // events at all is the view's own setting.
    void watch(QWidget* view);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    [[nodiscard]] QPointF toReference(QWidget* widget, QPointF local) const;

    TouchReceiver* m_receiver;
    QPointer<QWidget> m_reference;
    std::vector<QPointer<QWidget>> m_watched;
    bool m_mouseDown = false;
};

} // namespace platform
