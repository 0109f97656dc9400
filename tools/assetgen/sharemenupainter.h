#pragma once

#include <QImage>
#include <QString>

#include <utility>
#include <vector>

namespace assetgen {

// The share menu's own pictures at the bundle's root, tablet ("Ipad") and phone variants: the
// panel behind the buttons and the buttons' icons. The backdrop and the button are the share
// screens' pictures, the close cross the gallery's.
class ShareMenuPainter
{
  public:
    using NamedImage = std::pair<QString, QImage>;
    static std::vector<NamedImage> images();
};

} // namespace assetgen
