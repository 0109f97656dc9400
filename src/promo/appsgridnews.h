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

    // The shared grid when it is the program's; null while none (or a plain one) is installed.
    // The launch installs one, owned by the application delegate.
    [[nodiscard]] static AppsGridNews* sharedAppsGridNews();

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
