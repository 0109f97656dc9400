#include "stage/uidevicehardware.h"

#include "platform/ui/device.h"

#include <QHash>

QString UIDeviceHardware::platform()
{
    const QString model = platform::Device::hardwareModel();
    return model.isEmpty() ? QStringLiteral("f") : model;
}

int UIDeviceHardware::platformString()
{
    return codeForModel(platform());
}

int UIDeviceHardware::codeForModel(const QString& model)
{
    static const QHash<QString, int> codes{
        {"iPhone1,1", 1}, {"iPhone1,2", 2}, {"iPhone2,1", 3}, {"iPhone3,1", 4}, {"iPod1,1", 5},
        {"iPod2,1", 6},   {"iPod3,1", 7},   {"iPod4,1", 8},   {"i386", 9},
    };
    return codes.value(model, 0);
}
