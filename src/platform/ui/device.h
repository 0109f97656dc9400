#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

namespace platform {

// The device the program plays: a tablet (1024 x 768 points) or a phone (480 x 320 points),
// the phone either plain or retina (two pixels to the point). Chosen with --device.
enum class DeviceKind { Tablet, Phone, PhoneRetina };
enum class DeviceIdiom { Tablet, Phone };

class Device
{
  public:
    static void setKind(DeviceKind kind);
    [[nodiscard]] static DeviceKind kind();
    [[nodiscard]] static DeviceIdiom idiom();
    [[nodiscard]] static bool isTablet() { return idiom() == DeviceIdiom::Tablet; }
    // 2.0 on the retina phone, else 1.0.
    [[nodiscard]] static double scale();
    // The screen in points and in pixels.
    [[nodiscard]] static QSize screenSize();
    [[nodiscard]] static QSize pixelSize();
    // The hardware model string. A desktop has none of the phone's model names; this one maps
    // to "any later model" wherever the program looks models up.
    [[nodiscard]] static QString hardwareModel();
    [[nodiscard]] static QStringList preferredLanguages();
    static void setPreferredLanguages(const QStringList& languages);

    // "tablet", "phone" or "phone-retina".
    [[nodiscard]] static bool parseKind(const QString& text, DeviceKind* kind);

  private:
    static Device& shared();

    DeviceKind m_kind = DeviceKind::Tablet;
    // Empty: the system's languages.
    QStringList m_languages;
};

} // namespace platform
