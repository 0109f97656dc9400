// assetgen: draws the program's bundle (frames, TV clips, sounds, images, texts) into a folder.
//   assetgen --out DIR [--device tablet|phone|phone-retina|all] [--force] [--threads N]

#include "bundlegenerator.h"

#include <QCommandLineParser>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

namespace {

// The generator's own bytes identify what it draws: a rebuilt generator regenerates.
QString versionKey()
{
    QFile self(QCoreApplication::applicationFilePath());
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (!self.open(QIODevice::ReadOnly) || !hash.addData(&self)) {
        return QStringLiteral("unknown");
    }
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

int main(int argc, char** argv)
{
    // A build tool: it never needs a display, only fonts and images.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("assetgen"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Draws the program's bundle of frames, sounds and images."));
    parser.addHelpOption();
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Bundle folder to write."),
                                       QStringLiteral("DIR"));
    const QCommandLineOption deviceOption(QStringLiteral("device"),
                                          QStringLiteral("tablet, phone, phone-retina or all (default)."),
                                          QStringLiteral("DEVICE"), QStringLiteral("all"));
    const QCommandLineOption forceOption(
        QStringLiteral("force"), QStringLiteral("Produce every file again even when the stamp matches."));
    const QCommandLineOption threadsOption(QStringLiteral("threads"),
                                           QStringLiteral("Worker threads (default: cores)."),
                                           QStringLiteral("N"), QStringLiteral("0"));
    parser.addOptions({outOption, deviceOption, forceOption, threadsOption});
    parser.process(app);

    const auto devices = assetgen::BundleGenerator::parseDevices(parser.value(deviceOption));
    bool threadsOk = false;
    const int threads = parser.value(threadsOption).toInt(&threadsOk);
    if (!parser.isSet(outOption) || parser.value(outOption).isEmpty() || !devices || !threadsOk ||
        threads < 0) {
        std::fprintf(stderr, "usage: assetgen --out DIR [--device tablet|phone|phone-retina|all] [--force] "
                             "[--threads N]\n");
        return 2;
    }

    QElapsedTimer timer;
    timer.start();
    assetgen::BundleGenerator::Options options;
    options.outDir = parser.value(outOption);
    options.devices = *devices;
    options.versionKey = versionKey();
    options.force = parser.isSet(forceOption);
    options.threads = threads;
    const auto result = assetgen::BundleGenerator::run(options);
    if (!result.ok) {
        std::fprintf(stderr, "assetgen: %s\n", qPrintable(result.error));
        return 1;
    }
    if (result.upToDate) {
        std::printf("assetgen: %s is up to date\n", qPrintable(options.outDir));
    } else {
        std::printf("assetgen: %d files written, %d unchanged, %d removed in %.1f s\n", result.written,
                    result.unchanged, result.removed, timer.elapsed() / 1000.0);
    }
    return 0;
}
