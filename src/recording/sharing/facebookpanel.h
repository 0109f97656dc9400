#pragma once

#include <QRect>
#include <QString>

class QWidget;

// What the three social-network panels share: their frame by device, the share background
// centred, and the network's logo centred 60 points from the top.
namespace facebookpanel {

[[nodiscard]] QRect frame();
void addBackground(QWidget* panel);
void addLogo(QWidget* panel);

} // namespace facebookpanel
