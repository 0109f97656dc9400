#pragma once

#include <QSize>
#include <QString>

#include <memory>

class SoundAnimation;

// One clip of the TV: a frame sequence that promotes another app, either built into the bundle
// or downloaded as a zip archive and unpacked into the Caches folder "ksxvad". Main thread only.
class KsxVideoAd
{
  public:
    static constexpr int kStateReady = 100;

    // The clip size of this device, in pixels.
    [[nodiscard]] static QSize getAdSize();

    // The folder name an archive address gives: its file name without the extension, when that
    // is a plain name of letters, digits, "_" and "-"; a null string otherwise, as such an
    // address must never become a path.
    [[nodiscard]] static QString adIdFromUrl(const QString& url);

    [[nodiscard]] const QString& adActionUrl() const { return m_adActionUrl; }
    void setAdActionUrl(const QString& url) { m_adActionUrl = url; }
    [[nodiscard]] const QString& adAssetsUrl() const { return m_adAssetsUrl; }
    void setAdAssetsUrl(const QString& url) { m_adAssetsUrl = url; }
    [[nodiscard]] const QString& adImpressionsCallbackURL() const { return m_adImpressionsCallbackURL; }
    void setAdImpressionsCallbackURL(const QString& url) { m_adImpressionsCallbackURL = url; }
    [[nodiscard]] const QString& adAppId() const { return m_adAppId; }
    void setAdAppId(const QString& appId) { m_adAppId = appId; }
    [[nodiscard]] const QString& adId() const { return m_adId; }
    void setAdId(const QString& adId) { m_adId = adId; }
    [[nodiscard]] int adState() const { return m_adState; }
    void setAdState(int state) { m_adState = state; }
    [[nodiscard]] bool isBuiltIn() const { return m_isBuiltIn; }
    // A built-in clip is ready at once.
    void setIsBuiltIn(bool builtIn);
    [[nodiscard]] bool isAppInstalled() const { return m_isAppInstalled; }
    [[nodiscard]] const std::shared_ptr<SoundAnimation>& adAnimation() const { return m_adAnimation; }
    void setAdAnimation(std::shared_ptr<SoundAnimation> animation) { m_adAnimation = std::move(animation); }
    [[nodiscard]] bool adIsFullAnimation() const { return m_adIsFullAnimation; }
    void setAdIsFullAnimation(bool full) { m_adIsFullAnimation = full; }
    [[nodiscard]] int adShortFramesCount() const { return m_adShortFramesCount; }

    // The link, the impression and the advertised app.
    void reportAdImpression();
    bool openActionUrl() const;
    void checkIfAppInstalled();
    [[nodiscard]] bool isKestrixApp() const;

    // Where the clip lives.
    void checkIfBuiltIn();
    void checkForShortFramesCountFile();
    void setAdIdFromUrl();
    [[nodiscard]] QString getDownloadPath() const;
    [[nodiscard]] QString getExtractPath() const;
    [[nodiscard]] QString getBuiltInExtractPath() const;

    // The markers in the extract folder: "vad_d" once the archive is in, "vad_e" once the frames
    // are out and ready.
    [[nodiscard]] bool isDownloaded() const;
    bool setIsDownloaded();
    [[nodiscard]] bool isExtractedAndReady() const;
    bool setIsExtractedAndReady();
    // After a failed extraction: the marker, the partial frames and the archive go, so that a
    // later attempt starts again from the download.
    void clearPreparation();

    // The impressions already reported by this process (tests start afresh).
    static void forgetReportedImpressions();

  private:
    [[nodiscard]] QString markerPath(const QString& name) const;
    bool writeMarker(const QString& name);

    QString m_adActionUrl;
    QString m_adAssetsUrl;
    QString m_adImpressionsCallbackURL;
    QString m_adAppId;
    QString m_adId;
    int m_adState = 0;
    bool m_isBuiltIn = false;
    bool m_isAppInstalled = false;
    std::shared_ptr<SoundAnimation> m_adAnimation;
    bool m_adIsFullAnimation = false;
    int m_adShortFramesCount = 0;
};
