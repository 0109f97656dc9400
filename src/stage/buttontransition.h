#pragma once

#include <QImage>

class QWidget;

namespace platform {
class ImageButton;
}

// The two animations of the stage's buttons, run on the scheduler's clock: the flip that turns
// a button over to a new picture (the about button's rotation), and the alpha swing of a
// pulsing button. Main thread only.
class ButtonTransition
{
  public:
    static constexpr double kFlipDuration = 0.5;
    static constexpr double kPulseSwing = 1.0;
    static constexpr double kPulseLowAlpha = 0.4;
    static constexpr int kPulseRepetitions = 3600;
    static constexpr double kSettleDuration = 0.1;

    // Turns the button over from its left edge, ease-in-out, showing `to` from the half-way
    // point on. A flip still running on the button is replaced.
    static void flipFromLeft(platform::ImageButton* button, const QImage& to,
                             double duration = kFlipDuration);
    // The alpha goes from 1.0 to 0.4 and back, each way over one second, for an hour.
    static void pulse(QWidget* view);
    // Ends a pulse: the alpha goes back to 1.0 over 0.1 s.
    static void settle(QWidget* view);

    // What is drawn now, for tests: the alpha (1.0 without any) and the flip's horizontal scale
    // (1.0 when no flip runs).
    [[nodiscard]] static double alpha(const QWidget* view);
    [[nodiscard]] static double flipScale(const QWidget* view);
    [[nodiscard]] static bool isRunning(const QWidget* view);
};
