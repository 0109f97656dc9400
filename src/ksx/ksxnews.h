#pragma once

#include <QJsonValue>

#include <memory>

namespace platform {
class ViewController;
}

// What the news splash tells its owner. Every message is optional.
class KsxNewsDelegate
{
  public:
    virtual ~KsxNewsDelegate() = default;
};

// The news splash shown at start-up. No news service is wired in yet: a check finds no news, and
// the news item of the grid document is accepted and set aside.
class KsxNews
{
  public:
    virtual ~KsxNews() = default;

    static KsxNews* sharedNews();
    static void setSharedNews(std::unique_ptr<KsxNews> news);
    [[nodiscard]] static bool hasSharedNews();

    void checkForNewsIfNeeded(platform::ViewController* presenter);
    void setWaitLongerAtStartup(bool wait) { m_waitLonger = wait; }
    [[nodiscard]] bool waitLongerAtStartup() const { return m_waitLonger; }
    void setDelegate(KsxNewsDelegate* delegate) { m_delegate = delegate; }
    [[nodiscard]] KsxNewsDelegate* delegate() const { return m_delegate; }
    [[nodiscard]] bool hasPendingNews() const { return false; }
    void setDebugMode(bool debug) { m_debugMode = debug; }
    [[nodiscard]] bool debugMode() const { return m_debugMode; }
    // The shared manager's debug mode; false while there is none.
    [[nodiscard]] static bool sharedDebugMode();

    // The news item of a freshly fetched grid document (undefined when it had none).
    virtual void processNewsData(const QJsonValue& news);
    // The timestamp of the newest stored news item; 0 while none is stored.
    [[nodiscard]] static long long getNewsTimestamp();

    static void invalidateLastCheckDate();
    // How often invalidateLastCheckDate() was called (the launch calls it on a push start).
    [[nodiscard]] static int invalidationCount();

  private:
    KsxNewsDelegate* m_delegate = nullptr;
    bool m_waitLonger = false;
    bool m_debugMode = false;
};
