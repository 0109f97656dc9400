#pragma once

#include <QString>

// Chooses between the maker's primary API host and its fallback.
class KsxHttpProxyHelper
{
  public:
    // Host strings carry the port where it is not the default ("127.0.0.1:18080").
    static void setHosts(const QString& primary, const QString& fallback);
    [[nodiscard]] static QString primaryHost();
    [[nodiscard]] static QString fallbackHost();
};
