#pragma once

#include "ksx/ksxnews.h"

// The program's news splash.
class KestrixNews : public KsxNews
{
  public:
    static KestrixNews* sharedNews();
    static void invalidateLastCheckDate();
};
