#pragma once

#include "platform/ads/simulatedadnetwork.h"

#include <QSet>

#include <functional>

namespace platform {

// A video-takeover network, simulated: once its session has started, it reports per hook
// whether a video is available (as scripted, after a fetch) and opens the takeover as a
// full-window screen. Main thread only.
class SimulatedVideoTakeover : public SimulatedAdNetwork
{
    Q_OBJECT

  public:
    struct Delegate
    {
        std::function<void(const QString& hook)> videoAvailable;
        std::function<void(const QString& hook)> videoUnavailable;
        std::function<void(const QString& hook)> willDisplay;
        std::function<void(const QString& hook)> willClose;
    };

    SimulatedVideoTakeover(const QString& network, const QString& title);

    void enableVideoAds() { logCall(QStringLiteral("enable video ads")); }
    void setVideoDelegate(Delegate delegate);
    void startSession(const QString& apiKey);
    [[nodiscard]] bool sessionStarted() const { return m_sessionStarted; }
    // Looks for a video for the hook; the availability report comes later.
    void fetch(const QString& hook);
    [[nodiscard]] bool videoAdIsAvailable(const QString& hook) const { return m_available.contains(hook); }
    void openTakeover(QWidget* host, const QString& hook, const QVariantMap& parameters = {});

  private:
    Delegate m_delegate;
    QSet<QString> m_available;
    bool m_sessionStarted = false;
};

} // namespace platform
