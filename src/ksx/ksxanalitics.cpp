/*
 * Passes named analytics events, with optional arguments, to the platform analytics sink. The
 * subscription loggers wrap fixed event names around the answers they are given. One-time events
 * are remembered in a shared record for the whole process. Termination statistics go through a
 * virtual hook that subclasses fill in.
 */
#include "ksx/ksxanalitics.h"

#include "platform/foundation/sharedinstance.h"
#include "platform/services/analyticssink.h"

KsxAnalitics::~KsxAnalitics() = default;

KsxAnalitics* KsxAnalitics::sharedKsxAnalitics()
{
    // This does not create an instance. It returns whatever the launch installed, or null.
    return platform::SharedInstance<KsxAnalitics>::get();
}

void KsxAnalitics::event(const QString& name)
{
    platform::AnalyticsSink::shared().logEvent(name);
}

void KsxAnalitics::event(const QString& name, const QVariantMap& args)
{
    platform::AnalyticsSink::shared().logEvent(name, args);
}

void KsxAnalitics::animStartEvent(const QString&) {}

void KsxAnalitics::animFinishedEvent(const QString&) {}

void KsxAnalitics::logPushNotificationsSubscription(const QString& answer)
{
    event(QStringLiteral("PushNotifications"), {{QStringLiteral("subscribed"), answer}});
}

void KsxAnalitics::logNewsletterSubscription(const QString& answer)
{
    event(QStringLiteral("SubscribeToNewsletter"), {{QStringLiteral("subscribeMenu"), answer}});
}

void KsxAnalitics::logNewsletterSubscriptionEmailSent(const QString& questionNum)
{
    event(QStringLiteral("SubscribeToNewsletterMailSent"), {{QStringLiteral("questionNum"), questionNum}});
}

void KsxAnalitics::logOneTimeEvent(const QString& name)
{
    // The record is taken from the shared store, or a default one is made, so no KsxAnalitics
    // instance is needed.
    OneTimeEvents& events = platform::SharedInstance<OneTimeEvents>::orDefault();
    if (events.logged.contains(name))
        return;
    events.logged.insert(name);
    // The sequence counts only names that were logged: first "A" gets seqID 0, then "B" gets 1,
    // and a repeat of "A" logs nothing and uses no number.
    event(name, {{QStringLiteral("seqID"), events.sequence}});
    ++events.sequence;
}

void KsxAnalitics::logAppStats()
{
    // The base hook does nothing, so only a subclass adds statistics.
    logCustomAppStats();
}
