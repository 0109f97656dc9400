/*
 * Gives the library's version as a fixed string.
 */
#include "ksx/ksxquorvel.h"

QString KsxQuorvel::getLibVersion()
{
    return QStringLiteral("1.4.6");
}
