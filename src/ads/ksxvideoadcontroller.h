#pragma once

#include "ads/ksxvideoad.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

class KsxAsyncHttpRequest;
namespace platform {
struct Notification;
}

using KsxVideoAdList = std::vector<std::shared_ptr<KsxVideoAd>>;

// The TV's clips: the list of video ads (built into the bundle until the maker's server has
// given one, then the server's, kept in the Caches folder "ksxvad"), their preparation one at a
// time (download of the archive, then its extraction), and the choice of the clips the TV may
// play now. Main thread only; downloads and extractions run on threads of their own and report
// back through notifications.
class KsxVideoAdController
{
  public:
    KsxVideoAdController();
    ~KsxVideoAdController();
    KsxVideoAdController(const KsxVideoAdController&) = delete;
    KsxVideoAdController& operator=(const KsxVideoAdController&) = delete;

    // The installed controller (platform::ScopedShared), or one made at the first call and kept,
    // never destroyed, for the life of the process.
    [[nodiscard]] static KsxVideoAdController* sharedController();

    // The grid's "videoAdProviders": a list whose first entry is "kestrixv:" + the list address.
    void setAdProviders(const QJsonValue& providers);
    [[nodiscard]] const QString& adProviderURL() const { return m_adProviderURL; }
    // Asks the server for the list, once per process.
    void refreshAdsList();

    // The clips the TV may play now, in list order: ready, and for an app that is not
    // installed (full mode) or for one of the maker's own apps (otherwise).
    [[nodiscard]] KsxVideoAdList getReadyAds();
    [[nodiscard]] bool readyAdsChanged() const { return m_readyAdsChanged; }
    void setReadyAdsChanged(bool changed) { m_readyAdsChanged = changed; }
    [[nodiscard]] bool offlineMode() const { return m_offlineMode; }
    void setOfflineMode(bool offline) { m_offlineMode = offline; }
    // Online, and at least one listed app not installed: clips play whole and open their link.
    [[nodiscard]] bool isPlayingFullAds() const { return !m_offlineMode && !m_allAdAppsInstalled; }
    [[nodiscard]] bool allAdAppsInstalled() const { return m_allAdAppsInstalled; }

    [[nodiscard]] const KsxVideoAdList& videoAds() const { return m_videoAds; }
    [[nodiscard]] const std::shared_ptr<KsxVideoAd>& pendingAd() const { return m_pendingAd; }
    // True once an extraction ran out of room: nothing more is prepared in this process.
    [[nodiscard]] bool preparationStopped() const { return m_preparationStopped; }

    // The intro clip "newsIntro", shared by every TV of the process.
    [[nodiscard]] static std::shared_ptr<KsxVideoAd> introAd();
    // The built-in clips as (folder prefix, app scheme).
    [[nodiscard]] static std::vector<std::pair<QString, QString>> builtInAdList();

    // The most entries of a list that are taken; the rest are ignored.
    static constexpr int kMaxListedAds = 50;

    // A list reply's ads, or nothing when the reply must be refused as a whole. Only the first
    // kMaxListedAds entries count; an entry whose archive address is not a plain http(s) file
    // name is left out.
    [[nodiscard]] static std::optional<KsxVideoAdList> parseVideoAds(const QJsonObject& reply);
    [[nodiscard]] static QString cachedListPath();

  private:
    void loadAds();
    [[nodiscard]] static KsxVideoAdList builtInAds();
    void getNewAdsFromServer();
    void gotNewAdsFromServer(KsxAsyncHttpRequest& request);
    void addAdsToPendingQueue(const KsxVideoAdList& ads);
    // Half-fetched archives and half-unpacked folders of ads the list no longer holds.
    void removeLeftoversOfUnlistedAds();
    [[nodiscard]] bool isListed(const std::shared_ptr<KsxVideoAd>& ad) const;
    void checkForPendingAds();
    void prepareAd(const std::shared_ptr<KsxVideoAd>& ad);
    void prepareNextAd();
    [[nodiscard]] bool isPending(const platform::Notification& n) const;
    void downloadDone(const platform::Notification& n);
    void downloadFailed(const platform::Notification& n);
    void extractionDone(const platform::Notification& n);
    void extractionFailed(const platform::Notification& n);

    QString m_adProviderURL;
    std::shared_ptr<KsxVideoAd> m_pendingAd;
    std::deque<std::shared_ptr<KsxVideoAd>> m_pendingAdsQueue;
    KsxVideoAdList m_videoAds;
    bool m_readyAdsChanged = false;
    bool m_offlineMode = false;
    bool m_allAdAppsInstalled = true;
    bool m_listRequested = false;
    bool m_preparationStopped = false;
    std::shared_ptr<KsxVideoAd> m_introAd;
    // Lets a reply that arrives after this controller is gone find nobody.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    // The video-ad list has been asked for and its answer has not come yet.
    bool m_askingForAds = false;
};
