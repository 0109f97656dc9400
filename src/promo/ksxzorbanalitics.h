#pragma once

#include "ksx/ksxanalitics.h"

// The program's own analytics events on top of the library's.
class KsxZorbAnalitics : public KsxAnalitics
{
  public:
    // "UITouches" with the touched part ("head", "stomach").
    static void logUITouch(const QString& what);
};
