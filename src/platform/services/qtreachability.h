#pragma once

#include "platform/services/reachability.h"

#include <QObject>

namespace platform {

// Reachability from Qt's network information backend. Where no backend loads (a headless
// machine without NetworkManager) the status is unknown, which counts as reachable: requests
// then fail on their own, as they would on a phone with a captive network.
class QtReachability : public QObject, public Reachability
{
    Q_OBJECT

  public:
    explicit QtReachability(QObject* parent = nullptr);
    [[nodiscard]] NetworkStatus currentStatus() const override;
};

} // namespace platform
