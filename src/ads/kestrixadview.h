#pragma once

#include "ads/adprovider.h"

#include <QImage>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class KestrixAdView;
class KsxAsyncHttpRequest;

// What the house-ad banner reports for each refresh: exactly one of the two, now or later.
class KestrixAdViewDelegate
{
  public:
    virtual ~KestrixAdViewDelegate() = default;
    virtual void KestrixAdRequestSucceeded(KestrixAdView* view) = 0;
    virtual void KestrixAdRequestFailed(KestrixAdView* view) = 0;
};

// The maker's own banner: one picture that opens a link when touched. "kestrix:" providers fetch
// the ad description from the house-ad server with a GET, "kestrixp:" with a POST that also
// identifies the device, the application and the maker's installed apps; "ksxdefault" shows one
// of the two bundled banner pictures. A reply to an older request is dropped without a report.
// Main thread only.
class KestrixAdView : public QWidget
{
    Q_OBJECT

  public:
    static constexpr int kFormatPhone = 11;
    static constexpr int kFormatTablet = 21;
    // A refresh sooner than this after the last server request does not ask the server again.
    static constexpr int kMinimumRequestInterval = 20;
    // Twice the widest banner is the largest picture a banner can show sharp; one claiming more
    // is refused before it is decoded.
    static constexpr int kMaximumImageSide = 2048;

    KestrixAdView(const AdProvider& provider, int format, KestrixAdViewDelegate* delegate);
    ~KestrixAdView() override;

    // Any provider set here counts as a new one: the next refresh asks the server at once.
    void setAdProvider(const AdProvider& provider);
    [[nodiscard]] const AdProvider& adProvider() const { return m_adProvider; }
    void setDelegate(KestrixAdViewDelegate* delegate) { m_delegate = delegate; }
    [[nodiscard]] KestrixAdViewDelegate* delegate() const { return m_delegate; }

    void refreshAd();
    [[nodiscard]] QRect getRectForFormat() const;
    [[nodiscard]] QVariantMap getParametersForRequest() const;
    // The "cid" parameter: the device identifier signed with the house-ad salt.
    [[nodiscard]] static QString cidForDevice(const QString& deviceId);

    [[nodiscard]] int adFormat() const { return m_adFormat; }
    [[nodiscard]] const QString& adImageUrl() const { return m_adImageUrl; }
    [[nodiscard]] const QString& adActionUrl() const { return m_adActionUrl; }
    [[nodiscard]] const QImage& adImage() const { return m_adImage; }
    [[nodiscard]] bool isAdLoaded() const { return m_isAdLoaded; }
    [[nodiscard]] int adLoadStart() const { return m_adLoadStart; }
    // The bundled picture that the last default load showed.
    [[nodiscard]] const QString& defaultImageName() const { return m_defaultImageName; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void getNewAdFromServer();
    void gotNewAdFromServer(KsxAsyncHttpRequest& request);
    void getNewAdImage(const QString& url, int requestId);
    void gotNewAdImage(KsxAsyncHttpRequest& request);
    void proccessNewAdData(const QImage& image);
    void display(const QImage& image);
    void loadDefaultAdFromDisk();
    void adLoadSuccess();
    void adLoadFailedWithError(const QString& reason);
    void reportLater(bool success);

    AdProvider m_adProvider;
    int m_adFormat;
    KestrixAdViewDelegate* m_delegate;
    QString m_adImageUrl;
    QString m_adActionUrl;
    std::optional<QJsonObject> m_pendingAd;
    bool m_isAdLoaded = false;
    int m_adLoadStart = 0;
    QImage m_adImage;
    QString m_defaultImageName;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
