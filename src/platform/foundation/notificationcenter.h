#pragma once

#include <QString>
#include <QVariantMap>

#include <any>
#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

struct Notification
{
    QString name;
    std::any object; // what the poster attaches: a time, the poster itself, a record
    const void* sender = nullptr;
    QVariantMap userInfo;
};

// Named notifications between subsystems. Observers are called on the main thread: a post
// from the main thread is delivered before post() returns, a post from another thread is
// handed to the main thread.
class NotificationCenter
{
  public:
    using Handler = std::function<void(const Notification&)>;
    using ObserverId = std::uint64_t;

    static NotificationCenter& defaultCenter();

    // An empty name observes every notification; a null sender accepts any sender.
    ObserverId addObserver(const void* observer, const QString& name, Handler handler,
                           const void* sender = nullptr);
    void removeObserver(const void* observer);
    void removeObserver(const void* observer, const QString& name);
    void removeObserver(ObserverId id);

    void post(const QString& name, std::any object = {}, const void* sender = nullptr,
              QVariantMap userInfo = {});
    void post(const Notification& notification);

    [[nodiscard]] int observerCount(const QString& name) const;

  private:
    struct Entry
    {
        ObserverId id;
        const void* observer;
        QString name;
        const void* sender;
        Handler handler;
    };
    void deliver(const Notification& notification);
    [[nodiscard]] bool isRegistered(ObserverId id) const;

    std::vector<Entry> m_entries;
    ObserverId m_nextId = 1;
};

} // namespace platform
