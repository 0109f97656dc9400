#pragma once

#include "platform/ads/simulatedadnetwork.h"

#include <QWidget>

#include <functional>

namespace platform {

// A banner network's view, simulated: a placeholder of the network's banner size that says it is
// a simulation, filled or failed as scripted. A click on a loaded banner opens the network's
// modal screen when the script allows it. Main thread only.
class SimulatedBannerView : public QWidget
{
    Q_OBJECT

  public:
    struct Listener
    {
        std::function<void()> loaded;
        std::function<void()> failed;
        std::function<void()> modalOpened;
        std::function<void()> modalClosed;
    };

    // Logs the creation with its parameters.
    SimulatedBannerView(const QString& network, const QString& title, QSize size,
                        const QVariantMap& parameters);

    void setListener(Listener listener) { m_listener = std::move(listener); }
    // Forgets the listener: no report reaches anyone any more.
    void detach();
    // Asks for an ad (`operation` is the network's own word: "load", "fetch", "refresh"); the
    // answer comes later, as scripted.
    void load(const QString& operation, const QVariantMap& parameters = {});
    // Any other call the program makes; only logged.
    void call(const QString& operation, const QVariantMap& parameters = {})
    {
        m_network.logCall(operation, parameters);
    }

    [[nodiscard]] bool hasLoaded() const { return m_loadedCount > 0; }
    [[nodiscard]] int loadedCount() const { return m_loadedCount; }
    [[nodiscard]] SimulatedAdNetwork& network() { return m_network; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    SimulatedAdNetwork m_network;
    QSize m_bannerSize;
    Listener m_listener;
    int m_loadedCount = 0;
};

} // namespace platform
