#pragma once

#include <QString>

// The hardware model and the device's identity as the server sees them.
class KsxUIDeviceHardware
{
  public:
    // The hardware model string ("f" when the system names none).
    [[nodiscard]] static QString platform();
    // The small code of the known phone models; 0 for any other model.
    [[nodiscard]] static int platformString();
    [[nodiscard]] static int platformCode(const QString& model);
    // A stable 40-digit hexadecimal identifier of this machine.
    [[nodiscard]] static QString uniqueIdentifier();
    [[nodiscard]] static QString systemVersion();
};
