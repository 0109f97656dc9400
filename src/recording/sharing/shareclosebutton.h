#pragma once

#include "platform/ui/imagebutton.h"

#include <QRect>

// The close cross at the top-right corner of a share panel.
class ShareCloseButton : public platform::ImageButton
{
    Q_OBJECT

  public:
    // Placed by the panel's frame: flush with its right edge on a tablet, sticking out four
    // points to the right and two above on a phone. The panel's own y is not used.
    static ShareCloseButton* buttonWithParentFrame(const QRect& panel, QWidget* parent = nullptr);

  private:
    using platform::ImageButton::ImageButton;
};
