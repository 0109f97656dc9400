#pragma once

#include "platform/ui/imagebutton.h"

#include <QMouseEvent>

// A button that tells whether the finger left it inside or outside, as the report button's
// 3-second hold needs: lifting outside cancels the hold without a word.
class MediaReportButton : public platform::ImageButton
{
    Q_OBJECT

  public:
    using platform::ImageButton::ImageButton;

  signals:
    void touchUpInside();
    void touchUpOutside();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const bool wasDown = isDown();
        const bool inside = hitButton(event->position().toPoint());
        platform::ImageButton::mouseReleaseEvent(event);
        if (!wasDown)
            return;
        if (inside)
            emit touchUpInside();
        else
            emit touchUpOutside();
    }
};
