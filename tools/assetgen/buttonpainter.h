#pragma once

#include <QImage>
#include <QString>

#include <utility>
#include <vector>

namespace assetgen {

// The button and bubble images at the bundle's root, tablet ("Ipad", "-120") and phone
// variants: transparent PNGs drawn from one design scaled to each size.
class ButtonPainter
{
  public:
    using NamedImage = std::pair<QString, QImage>;
    static std::vector<NamedImage> recordButtons();
    static std::vector<NamedImage> otherButtons();
};

} // namespace assetgen
