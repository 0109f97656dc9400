#pragma once

#include "platform/foundation/result.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>

class QCommandLineParser;

// The program's command-line options, shared by the program and the stage driver.
struct ProgramOptions
{
    QString device = QStringLiteral("tablet");
    QString home;
    QString bundle;
    QString audioIn = QStringLiteral("default");
    QString audioOut = QStringLiteral("default");
    QString apiHost = QStringLiteral("127.0.0.1:18080");
    QString fallbackHost = QStringLiteral("127.0.0.1:18081");
    QString socialHost = QStringLiteral("127.0.0.1:18080");
    QString videoHost = QStringLiteral("127.0.0.1:18080");
    std::uint64_t seed = 0;
    bool seedGiven = false;
    bool verbose = false;
    bool pushLaunch = false;
    bool listAudioDevices = false;
    int badge = 0;
    QString openUrl;
    // How the simulated ad networks answer; empty for the demonstration script.
    QString adNetworks;
    // Recordings export Motion JPEG AVI movies even where MP4 could be made (and the share menu
    // then offers no Photos album, as on a device without an AAC encoder).
    bool exportAvi = false;

    // Declares the options on a parser; a caller adds its own before or after.
    static void addTo(QCommandLineParser& parser);
    // Reads the options back from a parser that has parsed the arguments. Fails, with a message
    // that names the option, for a value that cannot be used.
    platform::Result<> read(const QCommandLineParser& parser);
    // Parses `arguments` (without the program's name) with only the program's options.
    platform::Result<> parse(const QStringList& arguments);
    // Puts the options in force: device, folders, random seed, audio devices, hosts, logging.
    [[nodiscard]] platform::Result<> apply() const;
    // Whether the bundle in force is a finished one for the device in force; fails with a
    // message that says where it was looked for and what to do.
    [[nodiscard]] platform::Result<> checkBundle() const;
    // The launch options the application delegate receives.
    [[nodiscard]] QVariantMap launchOptions() const;
};
