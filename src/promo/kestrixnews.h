#pragma once

#include "ksx/ksxnews.h"

// The program's news splash manager.
class KestrixNews : public KsxNews
{
  public:
    // The shared news manager when it is the program's; null while none (or a plain one) is
    // installed. The launch installs one, owned by the application delegate.
    [[nodiscard]] static KestrixNews* sharedNews();
    static void invalidateLastCheckDate();
};
