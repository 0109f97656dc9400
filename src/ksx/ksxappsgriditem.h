#pragma once

#include <QImage>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <functional>

// One promoted app of the maker. Its id is also its URL scheme.
class KsxAppsGridItem
{
  public:
    explicit KsxAppsGridItem(const QString& appId);

    // Fills the fields from one element of a group's "appGroupItems" (which must carry
    // "friendId").
    void fillFromDictionary(const QJsonObject& item);

    [[nodiscard]] QString appId() const { return m_appId; }
    [[nodiscard]] QString appDeviceURL() const { return m_appDeviceURL; }
    [[nodiscard]] int positionInGrid() const { return m_positionInGrid; }
    void setPositionInGrid(int position) { m_positionInGrid = position; }
    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] QString description() const { return m_description; }
    [[nodiscard]] QString appStoreURL() const { return m_appStoreURL; }
    [[nodiscard]] QString iconURL() const { return m_iconURL; }
    // Stores the high-resolution variant of the address.
    void setIconURL(const QString& url);
    [[nodiscard]] QString appGridButtonUrl() const { return m_appGridButtonUrl; }
    [[nodiscard]] float price() const { return m_price; }
    [[nodiscard]] bool wasAppInstalledOnDevice() const { return m_wasAppInstalledOnDevice; }
    [[nodiscard]] bool isAppHidden() const { return m_isAppHidden; }
    void setAppHidden(bool hidden) { m_isAppHidden = hidden; }
    [[nodiscard]] QString appClassId() const { return m_appClassId; }
    [[nodiscard]] bool giftIconEnabled() const { return m_giftIconEnabled; }
    // A paid-for gift of an app with a negative price is never offered.
    void setGiftIconEnabled(bool enabled);
    [[nodiscard]] QImage iconImage() const { return m_iconImage; }
    // On a retina display a large image is shown at half its pixel size.
    void setIconImage(const QImage& image);

    [[nodiscard]] bool isThisAppItem() const;
    [[nodiscard]] bool isAppInstalled() const;
    [[nodiscard]] bool isFreeApp() const;
    [[nodiscard]] QString getLongAppTitle() const;
    [[nodiscard]] int comparePositions(const KsxAppsGridItem& other) const;

    [[nodiscard]] bool openAppStoreUrl() const;
    [[nodiscard]] bool openAppDeviceUrl() const;
    [[nodiscard]] bool openAppStoreGiftUrl() const;
    // The gift address for a store address: the first "%@" of `giftFormat` replaced by the store
    // id; a null string when a piece is missing.
    [[nodiscard]] static QString giftUrlFor(const QString& giftFormat, const QString& storeUrl);

    // This application's identity, as its bundle describes it: "CFBundleURLTypes" (a list of
    // dictionaries with "CFBundleURLSchemes"), "CFBundleVersion" and "CFBundleIdentifier".
    static void setBundleInfo(const QVariantMap& info);
    [[nodiscard]] static QVariantMap defaultBundleInfo();
    [[nodiscard]] static QString getAppURLScheme();
    [[nodiscard]] static QString getAppVersion();
    [[nodiscard]] static QString getBundleID();

    // Whether the system can open an app's URL scheme (the app is installed). The desktop knows
    // of no such apps unless told.
    using InstalledAppChecker = std::function<bool(const QString& scheme)>;
    static void setInstalledAppChecker(InstalledAppChecker checker);

  private:
    QString m_appId;
    QString m_appDeviceURL;
    int m_positionInGrid = 0;
    QString m_title;
    QString m_description;
    QString m_appStoreURL;
    QString m_iconURL;
    QString m_appGridButtonUrl;
    float m_price = 0;
    bool m_wasAppInstalledOnDevice = false;
    bool m_isAppHidden = false;
    QString m_appClassId;
    bool m_giftIconEnabled = false;
    QImage m_iconImage;
};

// Objective-C style numeric reads: a number as it is, a string by its leading numeric part
// (leading blanks skipped), anything else 0.
[[nodiscard]] int ksxIntValue(const QJsonValue& value);
[[nodiscard]] double ksxDoubleValue(const QJsonValue& value);
