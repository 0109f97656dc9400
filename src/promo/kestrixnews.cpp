/*
 * Exposes the library's shared news manager and check-date reset under the program's own type.
 */
#include "promo/kestrixnews.h"

KestrixNews* KestrixNews::sharedNews()
{
    return dynamic_cast<KestrixNews*>(KsxNews::sharedNews());
}

void KestrixNews::invalidateLastCheckDate()
{
    KsxNews::invalidateLastCheckDate();
}
