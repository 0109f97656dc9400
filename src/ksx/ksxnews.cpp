#include "ksx/ksxnews.h"

namespace {
int g_invalidations = 0;
}

void KsxNews::checkForNewsIfNeeded(platform::ViewController*)
{
    // No news service is wired in yet, so there is never anything to present.
}

void KsxNews::invalidateLastCheckDate()
{
    ++g_invalidations;
}

int KsxNews::invalidationCount()
{
    return g_invalidations;
}
