#pragma once

// The video gallery as one of the screens over the stage: presented modally from the stage's
// controller, and handed back (dismissed, stage resumed) when it closes.
class GalleryScreenEntry
{
  public:
    // Plugs the gallery into the stage's services, unless a screen is plugged in already.
    static void install();
};
