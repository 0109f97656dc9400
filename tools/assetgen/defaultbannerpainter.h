#pragma once

#include <QImage>
#include <QString>

#include <utility>
#include <vector>

namespace assetgen {

// The two house banners the program shows when no ad network and no house-ad server fills the
// banner slot, at the tablet (728 x 90), retina phone (640 x 100) and phone (320 x 50) sizes.
class DefaultBannerPainter
{
  public:
    using NamedImage = std::pair<QString, QImage>;
    static std::vector<NamedImage> banners();
};

} // namespace assetgen
