#pragma once

#include <QLocale>
#include <QString>

// The user's language, as the server requests and the news files name it.
class KsxLocalizationLib
{
  public:
    // The first of the user's preferred languages ("en" when the system names none).
    [[nodiscard]] static QString getUserLanguageSetting();
    [[nodiscard]] static QLocale getUserLocale();
    [[nodiscard]] static bool isTurkishLanguageSet();
};
