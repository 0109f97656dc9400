/*
 * Reports the device's hardware model, falling back to "f" when none is known. It maps a fixed set
 * of model strings to small codes. It builds one hashed machine identifier, computed once per
 * process, and returns the system version from Qt.
 */
#include "ksx/ksxuidevicehardware.h"

#include "ksx/ksxurlutils.h"
#include "platform/ui/device.h"

#include <QFile>
#include <QHash>
#include <QSysInfo>

QString KsxUIDeviceHardware::platform()
{
    const QString model = platform::Device::hardwareModel();
    return model.isEmpty() ? QStringLiteral("f") : model;
}

int KsxUIDeviceHardware::platformCode(const QString& model)
{
    static const QHash<QString, int> codes = {
        {"iPhone1,1", 1}, {"iPhone1,2", 2}, {"iPhone2,1", 3}, {"iPhone3,1", 4}, {"iPod1,1", 5},
        {"iPod2,1", 6},   {"iPod3,1", 7},   {"iPod4,1", 8},   {"i386", 9},
    };
    // Any model not in the table, including the "f" fallback, maps to 0.
    return codes.value(model, 0);
}

int KsxUIDeviceHardware::platformString()
{
    return platformCode(platform());
}

QString KsxUIDeviceHardware::uniqueIdentifier()
{
    // The lambda runs once, on first use; later calls return the same string.
    static const QString id = [] {
        // Hashed with a salt of ours, so the machine id itself never leaves the machine.
        QByteArray seed;
        QFile file(QStringLiteral("/etc/machine-id"));
        // The seed comes from the first non-empty source: the machine-id file, then Qt's machine
        // id, then the host name.
        if (file.open(QIODevice::ReadOnly))
            seed = file.readAll().trimmed();
        if (seed.isEmpty())
            seed = QSysInfo::machineUniqueId();
        if (seed.isEmpty())
            seed = QSysInfo::machineHostName().toUtf8();
        return KsxURLUtils::sha1StringWithString(QStringLiteral("vellumcast-device:") +
                                                 QString::fromLatin1(seed));
    }();
    return id;
}

QString KsxUIDeviceHardware::systemVersion()
{
    return QSysInfo::productVersion();
}
