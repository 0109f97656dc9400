/*
 * Animates widgets through graphics effects, stepped about 30 times a second by the shared
 * scheduler. flipFromLeft squeezes an image button to nothing and back, swapping its image at the
 * midpoint. pulse swings a widget's opacity down and up for a set time, and settle eases the
 * opacity back to full. All animations use one timer name per widget, so starting one cancels
 * whatever ran on that widget, and each removes its effect when it ends. alpha and flipScale
 * answer 1.0 when the matching effect is absent.
 */
#include "stage/buttontransition.h"

#include "platform/foundation/clock.h"
#include "platform/foundation/scheduler.h"
#include "platform/ui/imagebutton.h"

#include <QGraphicsEffect>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPointer>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

constexpr double kFrame = 1.0 / 30.0;
const QString kTimerName = QStringLiteral("buttonTransition");

double easeInOut(double t)
{
    // Smoothstep: it keeps 0 and 1 and is flat at both ends; for example, t = 0.25 gives 0.0625 ×
    // 2.5 = 0.15625.
    return t * t * (3.0 - 2.0 * t);
}

// Draws the button squeezed about its vertical middle line: a card seen turning over.
class FlipEffect : public QGraphicsEffect
{
  public:
    explicit FlipEffect(QObject* parent) : QGraphicsEffect(parent) {}
    void setScale(double scale)
    {
        m_scale = scale;
        update();
    }
    [[nodiscard]] double scale() const { return m_scale; }

  protected:
    void draw(QPainter* painter) override
    {
        // At full width the source is drawn directly, skipping the pixmap copy.
        if (m_scale >= 0.999) {
            drawSource(painter);
            return;
        }
        QPoint offset;
        const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset);
        // Dividing by the device pixel ratio gives the logical width the painter works in.
        const double width = picture.width() / picture.devicePixelRatio();
        painter->save();
        painter->translate(offset.x() + width / 2.0, offset.y());
        // The floor of 0.001 keeps the transform from collapsing to a zero scale.
        painter->scale(std::max(m_scale, 0.001), 1.0);
        painter->translate(-width / 2.0, 0);
        painter->drawPixmap(0, 0, picture);
        painter->restore();
    }

  private:
    double m_scale = 1.0;
};

// Runs `step` with the time since the start every frame until it answers false or the view
// goes. One animation per view: a new one replaces the old.
void animate(QWidget* view, std::function<bool(QWidget*, double)> step)
{
    platform::Scheduler& scheduler = platform::Scheduler::shared();
    scheduler.cancel(view, kTimerName);
    const double start = platform::Clock::shared().now();
    // The id lives in shared storage because the callback must cancel its own timer, and the
    // timer's id exists only after every() returns.
    auto id = std::make_shared<platform::TimerId>(0);
    QPointer<QWidget> guard(view);
    *id = scheduler.every(
        kFrame, view,
        [guard, id, start, step] {
            // The guard turns null once the widget is destroyed, which also ends the timer.
            if (!guard || !step(guard, platform::Clock::shared().now() - start)) {
                platform::Scheduler::shared().cancel(*id);
            }
        },
        kTimerName);
}

template <class Effect> Effect* effectOf(QWidget* view)
{
    // An existing effect of the right type is reused. Otherwise setGraphicsEffect installs a new
    // one, and Qt deletes whatever effect was there.
    auto* effect = dynamic_cast<Effect*>(view->graphicsEffect());
    if (!effect) {
        effect = new Effect(view);
        view->setGraphicsEffect(effect);
    }
    return effect;
}

} // namespace

void ButtonTransition::flipFromLeft(platform::ImageButton* button, const QImage& to, double duration)
{
    if (!button) {
        return;
    }
    if (isRunning(button) && dynamic_cast<FlipEffect*>(button->graphicsEffect())) {
        button->setGraphicsEffect(nullptr);
    }
    effectOf<FlipEffect>(button)->setScale(1.0);
    // Shared so the copied lambda can remember across frames that the image has already been
    // swapped.
    auto swapped = std::make_shared<bool>(false);
    animate(button, [to, duration, swapped](QWidget* view, double elapsed) {
        auto* b = static_cast<platform::ImageButton*>(view);
        auto* effect = dynamic_cast<FlipEffect*>(b->graphicsEffect());
        const double t = std::min(1.0, elapsed / duration);
        const double eased = easeInOut(t);
        // The image swaps when eased reaches 0.5, where cos(eased × pi) is zero and the button is
        // edge-on; t = 0.5 gives exactly that.
        if (eased >= 0.5 && !*swapped) {
            *swapped = true;
            b->setImage(to);
        }
        // On finishing, or if the effect was removed, the new image is set anyway and the effect
        // dropped, so the button never stays squeezed.
        if (t >= 1.0 || !effect) {
            if (!*swapped) {
                b->setImage(to);
            }
            b->setGraphicsEffect(nullptr);
            return false;
        }
        // The scale runs 1 → 0 → 1 as eased runs 0 → 0.5 → 1.
        effect->setScale(std::abs(std::cos(eased * std::numbers::pi)));
        return true;
    });
}

void ButtonTransition::pulse(QWidget* view)
{
    if (!view) {
        return;
    }
    effectOf<QGraphicsOpacityEffect>(view)->setOpacity(1.0);
    animate(view, [](QWidget* v, double elapsed) {
        auto* effect = dynamic_cast<QGraphicsOpacityEffect*>(v->graphicsEffect());
        if (!effect || elapsed >= kPulseRepetitions * kPulseSwing) {
            v->setGraphicsEffect(nullptr);
            return false;
        }
        // One way per second, then back: 1.0 -> 0.4 -> 1.0 ...
        const double phase = std::fmod(elapsed / kPulseSwing, 2.0);
        // A triangle wave: phase 1.5 gives way = 0.5, half way back up.
        const double way = phase <= 1.0 ? phase : 2.0 - phase;
        effect->setOpacity(1.0 - (1.0 - kPulseLowAlpha) * easeInOut(way));
        return true;
    });
}

void ButtonTransition::settle(QWidget* view)
{
    if (!view) {
        return;
    }
    auto* effect = dynamic_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
    // With no opacity effect there is nothing to ease, but any animation still running on the view
    // is cancelled.
    if (!effect) {
        platform::Scheduler::shared().cancel(view, kTimerName);
        return;
    }
    // Starting from the current opacity lets a pulse stopped midway ease back smoothly; from 0.4
    // at t = 0.5 the opacity is 0.7.
    const double from = effect->opacity();
    animate(view, [from](QWidget* v, double elapsed) {
        auto* e = dynamic_cast<QGraphicsOpacityEffect*>(v->graphicsEffect());
        const double t = std::min(1.0, elapsed / kSettleDuration);
        if (!e || t >= 1.0) {
            v->setGraphicsEffect(nullptr);
            return false;
        }
        e->setOpacity(from + (1.0 - from) * easeInOut(t));
        return true;
    });
}

double ButtonTransition::alpha(const QWidget* view)
{
    const auto* effect = view ? dynamic_cast<const QGraphicsOpacityEffect*>(view->graphicsEffect()) : nullptr;
    return effect ? effect->opacity() : 1.0;
}

double ButtonTransition::flipScale(const QWidget* view)
{
    const auto* effect = view ? dynamic_cast<const FlipEffect*>(view->graphicsEffect()) : nullptr;
    return effect ? effect->scale() : 1.0;
}

bool ButtonTransition::isRunning(const QWidget* view)
{
    // True while any of the three animations is pending on the view, since they all share the
    // timer name.
    return view && platform::Scheduler::shared().hasPending(view, kTimerName);
}
