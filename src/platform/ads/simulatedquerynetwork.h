#pragma once

#include "platform/ads/simulatedadnetwork.h"

#include <functional>

namespace platform {

// A network that asks its delegate before each step, simulated: asked to load an interstitial,
// it first asks whether it should request one; once the scripted answer fills, it offers the
// interstitial's view (a token naming it) and asks whether to display it now. A delegate that
// says no keeps the view and shows it later with showInterstitial(). Main thread only.
class SimulatedQueryNetwork : public SimulatedAdNetwork
{
    Q_OBJECT

  public:
    struct Delegate
    {
        std::function<bool()> shouldRequestInterstitial;
        std::function<bool(const QString& view)> shouldDisplayInterstitial;
        std::function<void()> didFailToLoadInterstitial;
        std::function<void(const QString& view)> didDismissInterstitial;
        std::function<void(const QString& view)> didCloseInterstitial;
        std::function<void(const QString& view)> didClickInterstitial;
    };

    SimulatedQueryNetwork(const QString& network, const QString& title);

    void setDelegate(Delegate delegate);
    void configure(const QVariantMap& parameters) { logCall(QStringLiteral("configure"), parameters); }
    void install() { logCall(QStringLiteral("install")); }
    void loadInterstitial();
    void showInterstitial(QWidget* host, const QString& view);

  private:
    Delegate m_delegate;
    int m_views = 0;
};

} // namespace platform
