#pragma once

#include "ksx/ksxappsgrid.h"

#include <QJsonValue>

#include <functional>
#include <memory>

// The program's grid: the server address per device family, a one-day refresh and a one-week
// push-token interval, and the document keys that belong to the gallery, the TV video ads and
// the full-screen ads.
class AppsGridNews : public KsxAppsGrid
{
  public:
    AppsGridNews();

    // Creates and installs the program's grid as the shared grid when none is installed yet.
    static AppsGridNews* sharedAppsGridNews();
    // Installs (or, with null, forgets) the shared grid; tests start from a fresh one.
    static void setSharedAppsGridNews(std::unique_ptr<AppsGridNews> grid);

    // "1024" on a tablet, "960" on a retina phone, "480" on a plain phone.
    [[nodiscard]] static QString getDisplayResolutionStr();

    // Where the gallery's video lists and the TV video-ad providers go. They are handed on as
    // found in the document (undefined when absent), after the library's own keys.
    using DocumentValueReceiver = std::function<void(const QJsonValue& value)>;
    static void setVideoListsReceiver(DocumentValueReceiver receiver);
    static void setVideoAdProvidersReceiver(DocumentValueReceiver receiver);

    [[nodiscard]] std::optional<QStringList> fullScreenAdProvidersList() const
    {
        return m_fullScreenAdProvidersList;
    }

    void updateAppsGridWithJSONDict(const std::optional<QJsonObject>& dict, bool isCachedData) override;

  private:
    std::optional<QStringList> m_fullScreenAdProvidersList;
};
