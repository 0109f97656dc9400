#pragma once

// Plugs the screens around the stage (apps grid, news splash, promo alert, newsletter question,
// about, gallery) into the stage's service glue. Called once at launch.
class StageScreens
{
  public:
    static void install();
};
