/*
 * Uses the first preferred system language, or "en" when the list or its first entry is empty; the
 * locale and the Turkish check both build on that value.
 */
#include "ksx/ksxlocalizationlib.h"

#include "platform/ui/device.h"

QString KsxLocalizationLib::getUserLanguageSetting()
{
    const QStringList languages = platform::Device::preferredLanguages();
    if (languages.isEmpty() || languages.first().isEmpty())
        return QStringLiteral("en");
    return languages.first();
}

QLocale KsxLocalizationLib::getUserLocale()
{
    return QLocale(getUserLanguageSetting());
}

bool KsxLocalizationLib::isTurkishLanguageSet()
{
    return getUserLanguageSetting() == QLatin1String("tr");
}
