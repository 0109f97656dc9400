#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>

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
    std::uint64_t seed = 0;
    bool seedGiven = false;
    bool verbose = false;
    bool pushLaunch = false;
    int badge = 0;
    QString openUrl;

    // Reads the options it knows; the others are left in `rest` for the caller. False, with
    // a message, for a malformed value or a missing argument.
    [[nodiscard]] bool parse(const QStringList& arguments, QStringList* rest, QString* error);
    // Puts the options in force: device, folders, random seed, audio devices, hosts, logging.
    [[nodiscard]] bool apply(QString* error) const;
    // The launch options the application delegate receives.
    [[nodiscard]] QVariantMap launchOptions() const;

    [[nodiscard]] static QString usage();
};
