#pragma once

// The banner rotation. At launch the ad layer has nothing to prepare.
class AdViewController
{
  public:
    static void initAds() {}
};
