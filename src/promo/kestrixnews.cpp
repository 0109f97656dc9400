#include "promo/kestrixnews.h"

KestrixNews* KestrixNews::sharedNews()
{
    static KestrixNews news;
    return &news;
}

void KestrixNews::invalidateLastCheckDate()
{
    KsxNews::invalidateLastCheckDate();
}
