/*
 * Keeps the chosen device kind and a language list in one shared Device, and derives the idiom,
 * point scale and screen size from that kind. Every static call reads or writes that shared
 * instance, so setKind changes what each later call returns.
 */
#include "platform/ui/device.h"

#include "platform/foundation/sharedinstance.h"

#include <QLocale>

namespace platform {

Device& Device::shared()
{
    return SharedInstance<Device>::orDefault();
}

void Device::setKind(DeviceKind kind)
{
    shared().m_kind = kind;
}

DeviceKind Device::kind()
{
    return shared().m_kind;
}

DeviceIdiom Device::idiom()
{
    return shared().m_kind == DeviceKind::Tablet ? DeviceIdiom::Tablet : DeviceIdiom::Phone;
}

double Device::scale()
{
    return shared().m_kind == DeviceKind::PhoneRetina ? 2.0 : 1.0;
}

QSize Device::screenSize()
{
    return isTablet() ? QSize(1024, 768) : QSize(480, 320);
}

QSize Device::pixelSize()
{
    // A retina phone gives 480 x 320 points times 2.0, which is 960 x 640 pixels.
    return screenSize() * scale();
}

QString Device::hardwareModel()
{
    return QStringLiteral("Desktop1,1");
}

QStringList Device::preferredLanguages()
{
    if (!shared().m_languages.isEmpty()) {
        return shared().m_languages;
    }
    QStringList langs;
    for (const QString& name : QLocale::system().uiLanguages()) {
        // Keeps only the language part of each name: "en-US" and "en_US" both give "en".
        langs << name.section('-', 0, 0).section('_', 0, 0);
    }
    if (langs.isEmpty() || langs.first().isEmpty() || langs.first() == "C") {
        langs = QStringList{"en"};
    }
    return langs;
}

void Device::setPreferredLanguages(const QStringList& languages)
{
    shared().m_languages = languages;
}

bool Device::parseKind(const QString& text, DeviceKind* kind)
{
    if (text == "tablet") {
        *kind = DeviceKind::Tablet;
    } else if (text == "phone") {
        *kind = DeviceKind::Phone;
    } else if (text == "phone-retina") {
        *kind = DeviceKind::PhoneRetina;
    } else {
        return false;
    }
    return true;
}

} // namespace platform
