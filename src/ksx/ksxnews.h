#pragma once

namespace platform {
class ViewController;
}

class KsxNewsDelegate
{
  public:
    virtual ~KsxNewsDelegate() = default;
};

// The news splash shown at start-up. Nothing is fetched yet: the check finds no news.
class KsxNews
{
  public:
    virtual ~KsxNews() = default;

    void checkForNewsIfNeeded(platform::ViewController* presenter);
    void setWaitLongerAtStartup(bool wait) { m_waitLonger = wait; }
    [[nodiscard]] bool waitLongerAtStartup() const { return m_waitLonger; }
    void setDelegate(KsxNewsDelegate* delegate) { m_delegate = delegate; }
    [[nodiscard]] KsxNewsDelegate* delegate() const { return m_delegate; }
    [[nodiscard]] bool hasPendingNews() const { return false; }

    static void invalidateLastCheckDate();
    // How often invalidateLastCheckDate() was called (the launch calls it on a push start).
    [[nodiscard]] static int invalidationCount();

  private:
    KsxNewsDelegate* m_delegate = nullptr;
    bool m_waitLonger = false;
};
