#pragma once

#include <QSet>
#include <QString>
#include <QVariantMap>

#include <memory>

// The one place through which the program logs analytics events; they go to the platform's
// analytics sink. Main thread.
class KsxAnalitics
{
  public:
    KsxAnalitics() = default;
    virtual ~KsxAnalitics();

    // The installed instance (platform::SharedInstance<KsxAnalitics>); null until the launch
    // installs one. The event functions below need none.
    [[nodiscard]] static KsxAnalitics* sharedKsxAnalitics();

    static void event(const QString& name);
    static void event(const QString& name, const QVariantMap& args);
    // Hooks the frame animations call; nothing is logged.
    static void animStartEvent(const QString& folder);
    static void animFinishedEvent(const QString& folder);

    static void logPushNotificationsSubscription(const QString& answer);
    static void logNewsletterSubscription(const QString& answer);
    static void logNewsletterSubscriptionEmailSent(const QString& questionNum);
    // Logs the event the first time its name comes in this process, with a running number.
    static void logOneTimeEvent(const QString& name);
    // The one-time events of this process, shared whether or not an instance is installed; a
    // test installs a fresh record for its scope.
    struct OneTimeEvents
    {
        QSet<QString> logged;
        int sequence = 0;
    };

    // Called at termination.
    void logAppStats();

  protected:
    virtual void logCustomAppStats() {}
};
