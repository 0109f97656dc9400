#pragma once

#include <QString>

// The maker's library as a whole: its version and its start-up.
class KsxQuorvel
{
  public:
    [[nodiscard]] static QString getLibVersion();
};
