/*
 * Logs a touched part as a "UITouches" analytics event under the key "touches".
 */
#include "promo/ksxzorbanalitics.h"

void KsxZorbAnalitics::logUITouch(const QString& what)
{
    event(QStringLiteral("UITouches"), {{QStringLiteral("touches"), what}});
}
