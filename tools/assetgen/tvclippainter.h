#pragma once

#include "stagegeometry.h"

#include <QImage>
#include <QString>

#include <functional>
#include <vector>

namespace assetgen {

// The TV's own clips at the device's clip size: the intro clip "newsIntro" and the built-in
// promo clips ("promo_<word>" plus the device's size suffix).
class TvClipPainter
{
  public:
    struct Clip
    {
        QString folder;
        int frames = 0;
        std::function<QImage(Device, int)> paint;
    };
    static std::vector<Clip> clips(Device device);
    static QStringList promoWords();
};

} // namespace assetgen
