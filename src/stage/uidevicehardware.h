#pragma once

#include <QString>

// The hardware model as a small code: 1-4 the early phones, 5-8 the early music players, 9 the
// simulator, 0 everything else. A desktop reports a model of its own, which is code 0.
class UIDeviceHardware
{
  public:
    [[nodiscard]] static QString platform();
    // Despite its name, the model code.
    [[nodiscard]] static int platformString();
    [[nodiscard]] static int codeForModel(const QString& model);
};
