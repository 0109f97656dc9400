#include "ksx/ksxnews.h"

namespace {
int g_invalidations = 0;

std::unique_ptr<KsxNews>& sharedSlot()
{
    static std::unique_ptr<KsxNews> news;
    return news;
}
} // namespace

KsxNews* KsxNews::sharedNews()
{
    auto& slot = sharedSlot();
    if (!slot)
        slot = std::make_unique<KsxNews>();
    return slot.get();
}

void KsxNews::setSharedNews(std::unique_ptr<KsxNews> news)
{
    sharedSlot() = std::move(news);
}

bool KsxNews::hasSharedNews()
{
    return sharedSlot() != nullptr;
}

bool KsxNews::sharedDebugMode()
{
    return hasSharedNews() && sharedSlot()->debugMode();
}

void KsxNews::checkForNewsIfNeeded(platform::ViewController*)
{
    // No news service is wired in yet, so there is never anything to present.
}

void KsxNews::processNewsData(const QJsonValue&) {}

long long KsxNews::getNewsTimestamp()
{
    return 0;
}

void KsxNews::invalidateLastCheckDate()
{
    ++g_invalidations;
}

int KsxNews::invalidationCount()
{
    return g_invalidations;
}
