#pragma once

#include <QImage>
#include <QString>

#include <utility>
#include <vector>

namespace assetgen {

// The video gallery's art: the right-hand column with its close button and tab buttons, the row
// background, the rating and report buttons, the small like mark and the promotion's button, each
// in a tablet ("Ipad") and a phone size.
class GalleryPainter
{
  public:
    using NamedImage = std::pair<QString, QImage>;
    static std::vector<NamedImage> images();
};

} // namespace assetgen
