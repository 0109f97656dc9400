#pragma once

#include <QString>
#include <QVariantMap>

#include <memory>

// The library's analytics wrapper: every event goes to the platform's analytics sink.
class KsxAnalitics
{
  public:
    KsxAnalitics() = default;
    virtual ~KsxAnalitics();

    static KsxAnalitics* sharedKsxAnalitics();
    static void setSharedKsxAnalitics(std::unique_ptr<KsxAnalitics> analitics);

    static void event(const QString& name);
    static void event(const QString& name, const QVariantMap& args);
    static void animStartEvent(const QString& folder);
    static void animFinishedEvent(const QString& folder);
    static void logPushNotificationsSubscription(const QString& answer);

    void logAppStats();
};
