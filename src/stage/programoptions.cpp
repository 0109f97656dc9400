/*
 * Defines the program's command-line options, reads them into ProgramOptions' fields with checks,
 * and hands them to the platform's shared objects. parse registers the options with addTo, parses,
 * rejects positional arguments and passes the parser to read, which returns at the first bad value
 * with its message. apply sets the device kind, folders, logging, random seed, audio devices,
 * hosts, ad script, badge and export format, in that order, and returns early on failure.
 * checkBundle reads the bundle folder from Paths, so it needs apply first; launchOptions turns the
 * push and URL options into a launch dictionary.
 */
#include "stage/programoptions.h"

#include "ksx/ksxhttpproxyhelper.h"
#include "platform/ads/simulatedadscript.h"
#include "platform/audio/audiodevices.h"
#include "platform/foundation/log.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/random.h"
#include "platform/social/desktopsocialclient.h"
#include "platform/social/desktopvideoserviceclient.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "recording/animrecording.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <random>

namespace {
// Each name serves both addTo's registration and read's lookups, and also fills the option in
// error messages.
const QString kDevice = QStringLiteral("device");
const QString kHome = QStringLiteral("home");
const QString kBundle = QStringLiteral("bundle");
const QString kAudioIn = QStringLiteral("audio-in");
const QString kAudioOut = QStringLiteral("audio-out");
const QString kListAudioDevices = QStringLiteral("list-audio-devices");
const QString kApiHost = QStringLiteral("api-host");
const QString kFallbackHost = QStringLiteral("fallback-host");
const QString kSocialHost = QStringLiteral("social-host");
const QString kVideoHost = QStringLiteral("video-host");
const QString kSeed = QStringLiteral("seed");
const QString kPushLaunch = QStringLiteral("push-launch");
const QString kBadge = QStringLiteral("badge");
const QString kOpenUrl = QStringLiteral("open-url");
const QString kVerbose = QStringLiteral("verbose");
const QString kAdNetworks = QStringLiteral("ad-networks");
const QString kExportAvi = QStringLiteral("export-avi");

// A folder option: empty means the default; anything else must be, or be able to become, a
// folder. A file in its place would leave the program unable to save or log anything.
platform::Result<> checkFolder(const QString& option, const QString& dir)
{
    // An empty value passes as the default. A path that does not exist yet also passes, since
    // apply creates --home later. Only an existing non-folder fails, e.g. "--home notes.txt"
    // naming a file gives "--home notes.txt is not a folder".
    const QFileInfo info(dir);
    if (!dir.isEmpty() && info.exists() && !info.isDir()) {
        return platform::failure(QStringLiteral("--%1 %2 is not a folder").arg(option, dir));
    }
    return {};
}
} // namespace

void ProgramOptions::addTo(QCommandLineParser& parser)
{
    // Entries with a third value name take a value; the others are flags that read checks with
    // isSet alone.
    parser.addOptions({
        {kDevice, QStringLiteral("Layout and art: tablet, phone or phone-retina (default tablet)."),
         QStringLiteral("KIND")},
        {kHome,
         QStringLiteral("Keep Documents, Caches and Preferences under DIR instead of the XDG data, cache "
                        "and config folders."),
         QStringLiteral("DIR")},
        {kBundle, QStringLiteral("The generated resources (default: the bundle installed with the program)."),
         QStringLiteral("DIR")},
        {kAudioIn,
         QStringLiteral("The microphone: default, none, wav:FILE or a device name from "
                        "--list-audio-devices."),
         QStringLiteral("DEVICE")},
        {kAudioOut,
         QStringLiteral("The speaker: default, null, wav:FILE or a device name from --list-audio-devices."),
         QStringLiteral("DEVICE")},
        {kListAudioDevices, QStringLiteral("List the microphones and speakers, then exit.")},
        {kApiHost, QStringLiteral("The maker's API host."), QStringLiteral("HOST:PORT")},
        {kFallbackHost, QStringLiteral("The maker's fallback host."), QStringLiteral("HOST:PORT")},
        {kSocialHost, QStringLiteral("The social network's host (default: the local stand-in's)."),
         QStringLiteral("HOST:PORT")},
        {kVideoHost, QStringLiteral("The video service's host."), QStringLiteral("HOST:PORT")},
        {kSeed, QStringLiteral("Seed of every random choice."), QStringLiteral("N")},
        {kPushLaunch, QStringLiteral("Launch as if from a push notification.")},
        {kBadge, QStringLiteral("Launch with this icon badge number."), QStringLiteral("N")},
        {kOpenUrl, QStringLiteral("Launch as if opened with this URL."), QStringLiteral("URL")},
        {kAdNetworks,
         QStringLiteral(
             "How the simulated ad networks answer: a JSON file (see the README). Without it banners "
             "fill half of their requests."),
         QStringLiteral("FILE")},
        {kExportAvi,
         QStringLiteral(
             "Export recordings as Motion JPEG AVI movies, as where no AAC encoder exists (the share "
             "menu then offers no Photos album).")},
        {kVerbose, QStringLiteral("Keep the console and print the log to it.")},
    });
}

platform::Result<> ProgramOptions::read(const QCommandLineParser& parser)
{
    if (parser.isSet(kDevice)) {
        device = parser.value(kDevice);
        // parseKind only validates here; the rejected text stays in device when it fails, and
        // apply parses it again.
        platform::DeviceKind kind;
        if (!platform::Device::parseKind(device, &kind)) {
            return platform::failure(
                QStringLiteral("--device takes tablet, phone or phone-retina, not \"%1\"").arg(device));
        }
    }
    if (parser.isSet(kHome)) {
        home = parser.value(kHome);
        // "--home=" with nothing after it is an error, unlike leaving the option out.
        if (home.isEmpty()) {
            return platform::failure(QStringLiteral("--home needs a folder"));
        }
    }
    if (parser.isSet(kBundle)) {
        bundle = parser.value(kBundle);
        if (bundle.isEmpty()) {
            return platform::failure(QStringLiteral("--bundle needs a folder"));
        }
    }
    // Runs once both fields are read; home is checked before bundle, and the first failure is
    // returned.
    for (const auto& [option, dir] : {std::pair{kHome, home}, std::pair{kBundle, bundle}}) {
        if (auto folder = checkFolder(option, dir); !folder) {
            return folder;
        }
    }
    if (parser.isSet(kAudioIn)) {
        audioIn = parser.value(kAudioIn);
    }
    if (parser.isSet(kAudioOut)) {
        audioOut = parser.value(kAudioOut);
    }
    if (parser.isSet(kApiHost)) {
        apiHost = parser.value(kApiHost);
    }
    if (parser.isSet(kFallbackHost)) {
        fallbackHost = parser.value(kFallbackHost);
    }
    if (parser.isSet(kSocialHost)) {
        socialHost = parser.value(kSocialHost);
    }
    if (parser.isSet(kVideoHost)) {
        videoHost = parser.value(kVideoHost);
    }
    // Only blank values fail, e.g. "--api-host ' '". A value without a port is not checked here.
    for (const QString& host : {kApiHost, kFallbackHost, kSocialHost, kVideoHost}) {
        if (parser.isSet(host) && parser.value(host).trimmed().isEmpty()) {
            return platform::failure(QStringLiteral("--%1 needs HOST:PORT").arg(host));
        }
    }
    if (parser.isSet(kSeed)) {
        bool ok = false;
        // Text that does not convert, such as "abc", fails. seedGiven is set only after success,
        // and apply uses it to choose between this seed and a random one.
        seed = parser.value(kSeed).toULongLong(&ok);
        if (!ok) {
            return platform::failure(
                QStringLiteral("--seed takes a whole number, not \"%1\"").arg(parser.value(kSeed)));
        }
        seedGiven = true;
    }
    if (parser.isSet(kBadge)) {
        bool ok = false;
        badge = parser.value(kBadge).toInt(&ok);
        // Negative numbers convert but are refused: "--badge -3" fails with the same message as
        // "--badge x".
        if (!ok || badge < 0) {
            return platform::failure(
                QStringLiteral("--badge takes a whole number, not \"%1\"").arg(parser.value(kBadge)));
        }
    }
    if (parser.isSet(kOpenUrl)) {
        openUrl = parser.value(kOpenUrl);
        // Strict mode makes QUrl refuse malformed text instead of correcting it.
        const QUrl url(openUrl, QUrl::StrictMode);
        if (!url.isValid() || url.isEmpty()) {
            return platform::failure(QStringLiteral("--open-url takes a URL, not \"%1\"").arg(openUrl));
        }
    }
    // These flags are assigned on every read, so a missing flag sets the field to false rather
    // than leaving it as it was.
    pushLaunch = parser.isSet(kPushLaunch);
    verbose = parser.isSet(kVerbose);
    if (parser.isSet(kAdNetworks)) {
        adNetworks = parser.value(kAdNetworks);
        if (adNetworks.isEmpty()) {
            return platform::failure(QStringLiteral("--ad-networks takes a file"));
        }
    }
    listAudioDevices = parser.isSet(kListAudioDevices);
    exportAvi = parser.isSet(kExportAvi);
    return {};
}

platform::Result<> ProgramOptions::parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    addTo(parser);
    // QCommandLineParser::parse treats the first element as the program's name, so a name is put
    // before the arguments, which carry none.
    if (!parser.parse(QStringList{QStringLiteral("vellumcast")} + arguments)) {
        return platform::failure(parser.errorText());
    }
    // Bare words are errors; only the first one is named.
    if (!parser.positionalArguments().isEmpty()) {
        return platform::failure(
            QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().constFirst()));
    }
    return read(parser);
}

platform::Result<> ProgramOptions::apply() const
{
    // kind starts at Tablet, and parseKind's result is ignored; read has already refused an
    // unknown --device.
    platform::DeviceKind kind = platform::DeviceKind::Tablet;
    (void)platform::Device::parseKind(device, &kind);
    platform::Device::setKind(kind);
    // Creates a given home with any missing parents. A failure returns before the later settings,
    // while the device kind already set stays in place.
    if (!home.isEmpty() && !QDir().mkpath(home)) {
        return platform::failure(QStringLiteral("--home %1 cannot be created").arg(home));
    }
    platform::Paths::setHome(home);
    platform::Paths::setBundle(bundle);
    platform::Log::setVerbose(verbose);
    platform::Log::installQtHandler();
    // With --seed the random choices repeat from run to run. Without it, std::random_device gives
    // each run a fresh seed.
    if (seedGiven) {
        platform::Random::shared().seed(seed);
    } else {
        platform::Random::shared().seed(std::random_device{}());
    }
    // A device failure is returned as it is, leaving the hosts, ad script, badge and export format
    // unset.
    if (auto devices = platform::AudioDevices::configure(audioIn, audioOut); !devices) {
        return devices;
    }
    KsxHttpProxyHelper::setHosts(apiHost, fallbackHost);
    platform::DesktopSocialClient::setHost(socialHost);
    platform::DesktopVideoServiceClient::setHost(videoHost);
    // Without --ad-networks the demonstration script answers. A file that fails to load gives its
    // message behind the option's name.
    if (adNetworks.isEmpty()) {
        platform::SimulatedAdScript::shared().useDemonstrationScript();
    } else if (auto loaded = platform::SimulatedAdScript::shared().loadFile(adNetworks); !loaded) {
        return platform::failure(QStringLiteral("--ad-networks %1").arg(loaded.errorMessage()));
    }
    platform::Application::shared().setApplicationIconBadgeNumber(badge);
    AnimRecording::setForceAviExport(exportAvi);
    return {};
}

platform::Result<> ProgramOptions::checkBundle() const
{
    // The folder comes from Paths, set by apply, and device is the --device text as given.
    const QString dir = platform::Paths::bundle();
    // The generator writes its stamp last, naming the devices it drew for: a bundle without it
    // was cut off half-way.
    QFile stamp(QDir(dir).filePath(QStringLiteral(".assetgen-stamp")));
    QString why;
    if (!QFileInfo(dir).isDir()) {
        why = QStringLiteral("there is no bundle folder at %1").arg(dir);
    } else if (!QFileInfo(stamp).isFile() || stamp.size() > 4096 || !stamp.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("the bundle at %1 is incomplete").arg(dir);
    } else {
        const QList<QByteArray> lines = stamp.readAll().split('\n');
        // The second line is a comma-separated list of devices, and device must match one entry
        // exactly. For example, a stamp whose second line is "tablet,phone" with --device
        // phone-retina gives "no art for the phone-retina layout". A one-line stamp gives the same
        // message.
        if (lines.size() < 2 || !lines[1].split(',').contains(device.toUtf8())) {
            why = QStringLiteral("the bundle at %1 has no art for the %2 layout").arg(dir, device);
        }
    }
    // The first reason found wins; an empty why means the bundle is usable.
    if (why.isEmpty()) {
        return {};
    }
    return platform::failure(
        why + QStringLiteral(". The pictures and sounds are drawn by the build (scripts/build "
                             "release, or scripts/run); --bundle DIR points at another bundle."));
}

QVariantMap ProgramOptions::launchOptions() const
{
    QVariantMap options;
    // A push launch carries a remote-notification payload whose aps dictionary holds an alert.
    if (pushLaunch) {
        options.insert(platform::Application::kLaunchOptionsRemoteNotificationKey,
                       QVariantMap{{QStringLiteral("aps"),
                                    QVariantMap{{QStringLiteral("alert"), QStringLiteral("news")}}}});
    }
    if (!openUrl.isEmpty()) {
        // The URL goes in as a QUrl, not as text; read has already checked it in strict mode.
        options.insert(platform::Application::kLaunchOptionsURLKey, QUrl(openUrl));
    }
    return options;
}
