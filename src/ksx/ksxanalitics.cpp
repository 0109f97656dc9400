#include "ksx/ksxanalitics.h"

#include "platform/services/analyticssink.h"

namespace {
std::unique_ptr<KsxAnalitics>& sharedSlot()
{
    static std::unique_ptr<KsxAnalitics> instance;
    return instance;
}
} // namespace

KsxAnalitics::~KsxAnalitics() = default;

KsxAnalitics* KsxAnalitics::sharedKsxAnalitics()
{
    auto& slot = sharedSlot();
    if (!slot)
        slot = std::make_unique<KsxAnalitics>();
    return slot.get();
}

void KsxAnalitics::setSharedKsxAnalitics(std::unique_ptr<KsxAnalitics> analitics)
{
    sharedSlot() = std::move(analitics);
}

void KsxAnalitics::event(const QString& name)
{
    platform::AnalyticsSink::shared().logEvent(name);
}

void KsxAnalitics::event(const QString& name, const QVariantMap& args)
{
    platform::AnalyticsSink::shared().logEvent(name, args);
}

void KsxAnalitics::animStartEvent(const QString& folder)
{
    platform::AnalyticsSink::shared().logEvent(folder, {}, true);
}

void KsxAnalitics::animFinishedEvent(const QString& folder)
{
    platform::AnalyticsSink::shared().endTimedEvent(folder);
}

void KsxAnalitics::logPushNotificationsSubscription(const QString& answer)
{
    event(QStringLiteral("PushNotificationsSubscription"), {{QStringLiteral("answer"), answer}});
}

void KsxAnalitics::logAppStats() {}
