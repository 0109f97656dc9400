#pragma once

#include "ksx/ksxnews.h"

// The program's news splash manager.
class KestrixNews : public KsxNews
{
  public:
    // Installs a KestrixNews as the shared news manager when none is installed yet, so every
    // later user of the shared manager gets this one.
    static KestrixNews* sharedNews();
    static void invalidateLastCheckDate();
};
