#pragma once

#include "platform/foundation/schedulerbase.h"

#include <QObject>

#include <unordered_map>

class QTimer;

namespace platform {

// The program's scheduler: one Qt timer per pending call, on the main thread's event loop.
class QtScheduler : public QObject, public SchedulerBase
{
    Q_OBJECT

  public:
    explicit QtScheduler(QObject* parent = nullptr) : QObject(parent) {}
    ~QtScheduler() override;

  protected:
    void entryAdded(TimerId id, const Entry& entry) override;
    void entryRemoved(TimerId id) override;
    [[nodiscard]] double currentTime() const override;

  private:
    std::unordered_map<TimerId, QTimer*> m_timers;
};

} // namespace platform
