#include "promo/kestrixnews.h"

KestrixNews* KestrixNews::sharedNews()
{
    if (!KsxNews::hasSharedNews() || !dynamic_cast<KestrixNews*>(KsxNews::sharedNews()))
        KsxNews::setSharedNews(std::make_unique<KestrixNews>());
    return static_cast<KestrixNews*>(KsxNews::sharedNews());
}

void KestrixNews::invalidateLastCheckDate()
{
    KsxNews::invalidateLastCheckDate();
}
