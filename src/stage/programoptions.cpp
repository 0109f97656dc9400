#include "stage/programoptions.h"

#include "ksx/ksxhttpproxyhelper.h"
#include "platform/audio/audiodevices.h"
#include "platform/foundation/log.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/random.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <random>

bool ProgramOptions::parse(const QStringList& arguments, QStringList* rest, QString* error)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        auto value = [&](QString* out) {
            if (i + 1 >= arguments.size()) {
                *error = QStringLiteral("%1 needs a value").arg(arg);
                return false;
            }
            *out = arguments[++i];
            return true;
        };
        QString v;
        if (arg == "--device") {
            if (!value(&device)) {
                return false;
            }
            platform::DeviceKind kind;
            if (!platform::Device::parseKind(device, &kind)) {
                *error = QStringLiteral("--device takes tablet, phone or phone-retina, not %1").arg(device);
                return false;
            }
        } else if (arg == "--home") {
            if (!value(&home)) {
                return false;
            }
        } else if (arg == "--bundle") {
            if (!value(&bundle)) {
                return false;
            }
        } else if (arg == "--audio-in") {
            if (!value(&audioIn)) {
                return false;
            }
        } else if (arg == "--audio-out") {
            if (!value(&audioOut)) {
                return false;
            }
        } else if (arg == "--api-host") {
            if (!value(&apiHost)) {
                return false;
            }
        } else if (arg == "--fallback-host") {
            if (!value(&fallbackHost)) {
                return false;
            }
        } else if (arg == "--seed") {
            if (!value(&v)) {
                return false;
            }
            bool ok = false;
            seed = v.toULongLong(&ok);
            if (!ok) {
                *error = QStringLiteral("--seed takes a whole number, not %1").arg(v);
                return false;
            }
            seedGiven = true;
        } else if (arg == "--badge") {
            if (!value(&v)) {
                return false;
            }
            bool ok = false;
            badge = v.toInt(&ok);
            if (!ok) {
                *error = QStringLiteral("--badge takes a whole number, not %1").arg(v);
                return false;
            }
        } else if (arg == "--open-url") {
            if (!value(&openUrl)) {
                return false;
            }
            if (!QUrl(openUrl).isValid() || QUrl(openUrl).isEmpty()) {
                *error = QStringLiteral("--open-url takes a URL, not %1").arg(openUrl);
                return false;
            }
        } else if (arg == "--push-launch") {
            pushLaunch = true;
        } else if (arg == "--verbose") {
            verbose = true;
        } else if (rest) {
            rest->append(arg);
        } else {
            *error = QStringLiteral("unknown option %1").arg(arg);
            return false;
        }
    }
    return true;
}

bool ProgramOptions::apply(QString* error) const
{
    platform::DeviceKind kind = platform::DeviceKind::Tablet;
    (void)platform::Device::parseKind(device, &kind);
    platform::Device::setKind(kind);
    platform::Paths::setHome(home);
    platform::Paths::setBundle(bundle);
    if (!QFileInfo(platform::Paths::bundle()).isDir()) {
        // The program still starts: frames and sounds that are missing show and play nothing.
        platform::logWarning(QStringLiteral("no bundle folder at %1").arg(platform::Paths::bundle()));
    }
    platform::Log::setVerbose(verbose);
    platform::Log::installQtHandler();
    if (seedGiven) {
        platform::Random::shared().seed(seed);
    } else {
        platform::Random::shared().seed(std::random_device{}());
    }
    if (!platform::AudioDevices::configure(audioIn, audioOut, error)) {
        return false;
    }
    KsxHttpProxyHelper::setHosts(apiHost, fallbackHost);
    platform::Application::shared().setApplicationIconBadgeNumber(badge);
    return true;
}

QVariantMap ProgramOptions::launchOptions() const
{
    QVariantMap options;
    if (pushLaunch) {
        options.insert(platform::Application::kLaunchOptionsRemoteNotificationKey,
                       QVariantMap{{QStringLiteral("aps"),
                                    QVariantMap{{QStringLiteral("alert"), QStringLiteral("news")}}}});
    }
    if (!openUrl.isEmpty()) {
        options.insert(platform::Application::kLaunchOptionsURLKey, QUrl(openUrl));
    }
    return options;
}

QString ProgramOptions::usage()
{
    return QStringLiteral(
        "  --device tablet|phone|phone-retina   layout and art (default tablet)\n"
        "  --home DIR          Documents, Caches and Preferences under DIR\n"
        "  --bundle DIR        the generated resources (default: bundle/ beside the program)\n"
        "  --audio-in default|none|wav:FILE     the microphone\n"
        "  --audio-out default|null|wav:FILE    the speaker\n"
        "  --api-host HOST:PORT, --fallback-host HOST:PORT   the maker's API host and its fallback\n"
        "  --seed N            seed of every random choice\n"
        "  --push-launch, --badge N, --open-url URL   launch as from a push, with a badge, or with a URL\n"
        "  --verbose           keep the console and print the log to it\n");
}
