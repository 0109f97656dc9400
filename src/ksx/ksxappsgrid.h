#pragma once

#include <QByteArray>
#include <QString>

inline const QString kKsxGridHasBeenLoaded = QStringLiteral("KsxGridHasBeenLoaded");

// What the grid tells its owner. Every message is optional.
class KsxAppsGridDelegate
{
  public:
    virtual ~KsxAppsGridDelegate() = default;
};

// The maker's cross-promotion grid: its document, its cache and its loading.
class KsxAppsGrid
{
  public:
    KsxAppsGrid() = default;
    virtual ~KsxAppsGrid() = default;
    KsxAppsGrid(const KsxAppsGrid&) = delete;
    KsxAppsGrid& operator=(const KsxAppsGrid&) = delete;

    void startUpGridLoadSequence();
    void setDelegate(KsxAppsGridDelegate* delegate) { m_delegate = delegate; }
    [[nodiscard]] KsxAppsGridDelegate* delegate() const { return m_delegate; }

    [[nodiscard]] bool arePushNotificationsEnabled() const;
    void registerForPushWithProvider(const QByteArray& deviceToken);
    void updateUsageTime(bool send);
    void resetUsageTimeStartTime();

    static void invalidateLastCheckDate();
    [[nodiscard]] static QString dataFilePath();

  private:
    KsxAppsGridDelegate* m_delegate = nullptr;
};
