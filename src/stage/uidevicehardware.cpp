#include "stage/uidevicehardware.h"

#include "ksx/ksxuidevicehardware.h"

// The model table lives once, in the library, which reports the same codes to the server.

QString UIDeviceHardware::platform()
{
    return KsxUIDeviceHardware::platform();
}

int UIDeviceHardware::platformString()
{
    return KsxUIDeviceHardware::platformString();
}

int UIDeviceHardware::codeForModel(const QString& model)
{
    return KsxUIDeviceHardware::platformCode(model);
}
