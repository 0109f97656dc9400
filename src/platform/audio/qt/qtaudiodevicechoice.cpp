/*
 * Keeps the names of the chosen microphone and speaker in one shared instance and resolves each
 * name to a Qt device every time it is asked for. An empty name means the system default. Choosing
 * checks that the device is present at that moment; resolving looks again, so a device that
 * disappears later resolves to null. describe() builds the listing text for both kinds of device.
 */
#include "platform/audio/qt/qtaudiodevicechoice.h"

#include "platform/foundation/sharedinstance.h"

#include <QList>
#include <QMediaDevices>

namespace platform {

namespace {

// Matches either the readable description or the raw id, and the first match wins; a null device
// means nothing matched.
QAudioDevice find(const QList<QAudioDevice>& devices, const QString& name)
{
    for (const QAudioDevice& d : devices) {
        if (d.description() == name || QString::fromUtf8(d.id()) == name) {
            return d;
        }
    }
    return {};
}

QString list(const QString& title, const QList<QAudioDevice>& devices, const QAudioDevice& fallback)
{
    QString text = title + QStringLiteral(":\n");
    if (devices.isEmpty()) {
        text += QStringLiteral("  (none)\n");
    }
    for (const QAudioDevice& d : devices) {
        // Each device gets its description, a default mark when it equals the fallback, and its id
        // on an indented second line.
        text += QStringLiteral("  %1%2\n      id: %3\n")
                    .arg(d.description(), d == fallback ? QStringLiteral("  (default)") : QString(),
                         QString::fromUtf8(d.id()));
    }
    return text;
}
} // namespace

QtAudioDeviceChoice& QtAudioDeviceChoice::shared()
{
    return SharedInstance<QtAudioDeviceChoice>::orDefault();
}

bool QtAudioDeviceChoice::chooseInput(const QString& name)
{
    // An empty name skips the lookup, so choosing the default always succeeds.
    if (!name.isEmpty() && find(QMediaDevices::audioInputs(), name).isNull()) {
        return false;
    }
    shared().m_input = name;
    return true;
}

bool QtAudioDeviceChoice::chooseOutput(const QString& name)
{
    if (!name.isEmpty() && find(QMediaDevices::audioOutputs(), name).isNull()) {
        return false;
    }
    shared().m_output = name;
    return true;
}

QAudioDevice QtAudioDeviceChoice::input()
{
    const QString& name = shared().m_input;
    return name.isEmpty() ? QMediaDevices::defaultAudioInput() : find(QMediaDevices::audioInputs(), name);
}

QAudioDevice QtAudioDeviceChoice::output()
{
    const QString& name = shared().m_output;
    return name.isEmpty() ? QMediaDevices::defaultAudioOutput() : find(QMediaDevices::audioOutputs(), name);
}

QString QtAudioDeviceChoice::describe()
{
    return list(QStringLiteral("Microphones (--audio-in NAME)"), QMediaDevices::audioInputs(),
                QMediaDevices::defaultAudioInput()) +
           list(QStringLiteral("Speakers (--audio-out NAME)"), QMediaDevices::audioOutputs(),
                QMediaDevices::defaultAudioOutput());
}

} // namespace platform
