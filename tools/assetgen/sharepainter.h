#pragma once

#include <QImage>
#include <QString>

#include <utility>
#include <vector>

namespace assetgen {

// The share screens' pictures at the bundle's root, tablet and phone variants: the rounded
// button, the panel backdrop, the progress bar's frame, fill and mask, and the
// icons of the conversion view.
class SharePainter
{
  public:
    using NamedImage = std::pair<QString, QImage>;
    static std::vector<NamedImage> images();

    // The progress bar's inner window (where the fill shows) in its frame picture.
    static constexpr int kTabletWindowX = 26, kTabletWindowY = 24, kTabletWindowW = 338, kTabletWindowH = 33;
    static constexpr int kPhoneWindowX = 13, kPhoneWindowY = 12, kPhoneWindowW = 251, kPhoneWindowH = 17;
};

} // namespace assetgen
