/*
 * Static helpers that pass path and device queries through to the platform and UIDeviceHardware,
 * plus reading the about text from the bundle.
 */
#include "stage/stageutilities.h"

#include "platform/foundation/paths.h"
#include "stage/uidevicehardware.h"

#include <QFile>

QString StageUtilities::documentsPath(const QString& name)
{
    return platform::Paths::documentsPath(name);
}

QString StageUtilities::bundlePath(const QString& name)
{
    return platform::Paths::bundlePath(name);
}

QString StageUtilities::getAboutText()
{
    QFile f(bundlePath(QStringLiteral("AboutQuib.txt")));
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(f.readAll());
}

bool StageUtilities::isDeviceSlow(int deviceModelCode)
{
    // Slow means exactly the codes 1, 2 and 5; any other code, 0 included, is not.
    return deviceModelCode == 1 || deviceModelCode == 2 || deviceModelCode == 5;
}

int StageUtilities::getDeviceType()
{
    // Returns the model code, whatever the callee's name.
    return UIDeviceHardware::platformString();
}
