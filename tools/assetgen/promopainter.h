#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <utility>
#include <vector>

namespace assetgen {

// The maker's library's art ("KsxResources.bundle/images/": the apps grid's backgrounds, close
// button, badges and page control, the news splash's backgrounds and buttons) and the about
// screen's icons, background and page. Names ending in ".jpg" are JPEG files, the rest PNG.
class PromoPainter
{
  public:
    using NamedImage = std::pair<QString, QImage>;
    static std::vector<NamedImage> images();
    // The about screen's page ("about.html").
    static QByteArray aboutPage();
};

} // namespace assetgen
