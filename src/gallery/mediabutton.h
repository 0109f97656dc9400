#pragma once

#include <QPoint>

class QWidget;
namespace platform {
class ImageButton;
}

// The gallery's plain answer button (the promotion's YES and NO): the "mediaOkButton" image at
// its own size, black titles.
class MediaButton
{
  public:
    [[nodiscard]] static platform::ImageButton* customMediaButtonAtPosition(QPoint position, bool isIpad,
                                                                            QWidget* parent);
};
