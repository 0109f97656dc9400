#pragma once

#include "platform/ads/simulatedadnetwork.h"

#include <QVariantList>

#include <functional>

namespace platform {

// A feed network, simulated: it connects with its keys, then delivers a list of ad feeds on
// request, each step answered later as scripted (a "fill" script gives three feeds, "fail" a
// refused connection). Its feed screen covers the window until closed. The reports carry the
// names of the network's notifications. Main thread only.
class SimulatedFeedNetwork : public SimulatedAdNetwork
{
    Q_OBJECT

  public:
    struct Listener
    {
        std::function<void()> connected;
        std::function<void()> failedToConnect;
        std::function<void(const QVariantList& feeds)> feedsReceived;
        std::function<void()> adsFailed;
        std::function<void()> feedClosed;
    };

    SimulatedFeedNetwork(const QString& network, const QString& title);

    void setListener(Listener listener) { m_listener = std::move(listener); }
    void connectWithKeys(const QString& integrationKey, const QString& secretKey);
    void requestFeeds(const QString& replyNotification);
    void displayFeeds(QWidget* host, const QVariantMap& parameters = {});

  private:
    Listener m_listener;
    bool m_connected = false;
};

} // namespace platform
