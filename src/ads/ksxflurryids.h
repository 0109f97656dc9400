#pragma once

#include <QString>

// The per-edition keys of the analytics and ad services.
class KsxFlurryIds
{
  public:
    // The usage-analytics key: 20 upper-case letters and digits. The desktop edition's own.
    [[nodiscard]] static QString getFlurryId();
};
