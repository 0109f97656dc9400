#pragma once

#include "ksx/ksxnewsitem.h"

#include <QJsonValue>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

namespace platform {
class ViewController;
}
class KsxNewsViewController;

// What the news splash asks of and tells its owner. Every message is optional.
class KsxNewsDelegate
{
  public:
    virtual ~KsxNewsDelegate() = default;
    [[nodiscard]] virtual bool isSingleSignOnStart() { return false; }
    [[nodiscard]] virtual bool didReceivePushNotification() { return false; }
    virtual void KestrixNewsNewSplashScreenReady() {}
    virtual void KestrixNewsDidClose() {}
    virtual void KestrixNewsUpdateWithNewsItem(const KsxNewsItem&) {}
    // Nothing: no opinion; false vetoes the splash.
    [[nodiscard]] virtual std::optional<bool> canOpenKsxNewsItem(const KsxNewsItem&) { return std::nullopt; }
    // True when the owner handled the item's link itself.
    [[nodiscard]] virtual bool handleKsxNewsItemAction(const KsxNewsItem&) { return false; }
    virtual void didCloseNewsAlert() {}
};

// The news splash: the grid document's news item, kept on disk with its picture until the user
// answered it, shown at most once per launch, never at the first launch, never for an installed
// app; and the promo alert, once per link. Main thread only.
class KsxNews
{
  public:
    static constexpr int kPromoAlertTag = 6876;

    KsxNews();
    virtual ~KsxNews();
    KsxNews(const KsxNews&) = delete;
    KsxNews& operator=(const KsxNews&) = delete;

    // The installed manager (platform::SharedInstance<KsxNews>); null until the launch (or a
    // test) installs one.
    [[nodiscard]] static KsxNews* sharedNews();

    [[nodiscard]] static QString dataFilePath();
    [[nodiscard]] static QString dataSplashFilePath();
    [[nodiscard]] static QString dataSplashImagePath();
    [[nodiscard]] static QString shownUrlsFilePath();
    [[nodiscard]] static std::optional<QJsonObject> getNewsSplashDict();
    // The timestamp of the stored news item; 0 while none is stored.
    [[nodiscard]] static long long getNewsTimestamp();
    static void invalidateLastCheckDate();
    // How often invalidateLastCheckDate() was called (the launch calls it on a push start).
    [[nodiscard]] static int invalidationCount();

    // Starts the splash-ready window; asks again for a stored splash's missing picture.
    void checkForNewsIfNeeded(KsxNewsDelegate* delegate);
    // The news item of a freshly fetched grid document (undefined when it had none).
    virtual void processNewsData(const QJsonValue& news);
    [[nodiscard]] bool hasPendingNewsToShow();
    // Shows the pending splash over the presenter, half a second later. `closed` runs when it
    // goes (in place of telling the delegate), also when it cannot be put up because another
    // screen covers the presenter by then. False without a pending item.
    bool showPendingNews(platform::ViewController* presenter, std::function<void()> closed = {});
    // Shows the promo alert when it is due; `closed` runs after its answer (in place of telling
    // the delegate).
    bool checkIfInAppNewsAlertToShow(std::function<void()> closed = {});

    // The dialog's buttons.
    void didClickOnNewsImageButton(const KsxNewsItem& item);
    void didClickOnNewsActionButton(const KsxNewsItem& item);
    void didClickOnNewsCloseButton(const KsxNewsItem& item);
    void rememberNewsShown(const KsxNewsItem& item);
    void openNewsUrl(const KsxNewsItem& item);
    void didCloseDialogForNewsItem(const KsxNewsItem& item);
    void resetNewsDisplayState();

    void setWaitLongerAtStartup(bool wait) { m_waitLongerAtStartup = wait; }
    [[nodiscard]] bool waitLongerAtStartup() const { return m_waitLongerAtStartup; }
    void setDelegate(KsxNewsDelegate* delegate) { m_delegate = delegate; }
    [[nodiscard]] KsxNewsDelegate* delegate() const { return m_delegate; }
    void setDebugMode(bool debug) { m_debugMode = debug; }
    [[nodiscard]] bool debugMode() const { return m_debugMode; }
    // The shared manager's debug mode; false while there is none.
    [[nodiscard]] static bool sharedDebugMode();
    [[nodiscard]] bool didShowNewsDialog() const { return m_didShowNewsDialog; }
    [[nodiscard]] const KsxNewsItemPtr& loadedNewsItem() const { return m_loadedNewsItem; }
    [[nodiscard]] const QSet<QString>& shownNewsUrls();
    [[nodiscard]] KsxNewsViewController* dialog() const;

  private:
    // What the process did to the check date, whichever news manager is installed.
    struct CheckDateRecord
    {
        int invalidations = 0;
    };

    void getNewsSplashImageFromServer(const KsxNewsItem& item);
    void gotNewSplashScreenData();
    [[nodiscard]] QImage getNewsUIImage() const;
    void closeDialog(const KsxNewsItem& item);
    void logSelected(const char* selected, const KsxNewsItem& item);
    void rememberUrl(const QString& url);

    KsxNewsDelegate* m_delegate = nullptr;
    QPointer<platform::ViewController> m_parentView;
    QPointer<KsxNewsViewController> m_dialog;
    KsxNewsItemPtr m_loadedNewsItem;
    QString m_lastGridFileUpdated;
    bool m_didShowNewsDialog = false;
    bool m_splashScreenUpdated = false;
    double m_newsCheckStart = 0;
    bool m_waitLongerAtStartup = false;
    bool m_debugMode = false;
    std::optional<QSet<QString>> m_shownNewsUrls;
    std::function<void()> m_dialogClosed;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
