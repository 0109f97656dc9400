#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <utility>
#include <vector>

namespace assetgen {

// What the desktop needs besides the stage: the program's icon and its desktop entry, and the
// grid button picture the local stand-in server hands out, drawn like the program's own round
// buttons.
class DesktopPainter
{
  public:
    using NamedImage = std::pair<QString, QImage>;
    // "vellumcast.png" (256 x 256) and the stand-in's "StandIn/gridbtn_60.png" and
    // "StandIn/gridbtn_120.png".
    static std::vector<NamedImage> images();
    static QByteArray desktopEntry();
};

} // namespace assetgen
