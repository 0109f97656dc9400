#include "promo/ksxzorbanalitics.h"

void KsxZorbAnalitics::logUITouch(const QString& what)
{
    event(QStringLiteral("UITouch"), {{QStringLiteral("what"), what}});
}
