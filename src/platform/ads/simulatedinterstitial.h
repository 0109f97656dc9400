#pragma once

#include "platform/ads/simulatedadnetwork.h"

#include <functional>

namespace platform {

// An interstitial network, simulated: it fetches an ad into its cache as scripted, says whether
// one is ready, and presents it as a full-window screen that closes with its button or after the
// scripted time. A shown ad is used up. Main thread only.
class SimulatedInterstitial : public SimulatedAdNetwork
{
    Q_OBJECT

  public:
    struct Listener
    {
        std::function<void()> loaded;
        std::function<void()> failed;
        std::function<void()> willPresent;
        std::function<void()> didDismiss;
    };

    SimulatedInterstitial(const QString& network, const QString& title, const QVariantMap& parameters);

    void setListener(Listener listener) { m_listener = std::move(listener); }
    void load(const QString& operation, const QVariantMap& parameters = {});
    [[nodiscard]] bool isReady() const { return m_ready; }
    // False when nothing is ready.
    bool present(QWidget* host, const QVariantMap& parameters = {});

  private:
    Listener m_listener;
    bool m_ready = false;
};

} // namespace platform
