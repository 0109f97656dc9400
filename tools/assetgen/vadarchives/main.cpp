// Packs the bundle's promo clips into the zip archives the stand-in server offers as video ads:
//
//     vadarchives --bundle DIR --out DIR
//
// For every device size and clip word it writes "news_<word>_<width>.zip" holding the frames as
// "f1.jpg" ... "f30.jpg" (so that only a natural sort plays them in order), each marked with a
// corner badge that tells a downloaded clip from a built-in one on screen, and for the garden
// clip a "short.txt" with the short version's frame count.

#include "stagegeometry.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <zip.h>
#include <zlib.h>

#include <cstdio>

namespace {

// One archive member: its name inside the zip and its bytes.
struct Entry
{
    QString name;
    QByteArray data;
};

bool writeZip(const QString& path, const std::vector<Entry>& entries)
{
    // Writes into a .part file and renames it to path only when every step succeeded.
    const QString temp = path + QStringLiteral(".part");
    zipFile zf = zipOpen64(QFile::encodeName(temp).constData(), APPEND_STATUS_CREATE);
    if (!zf) {
        return false;
    }
    bool ok = true;
    for (const Entry& e : entries) {
        zip_fileinfo info{};
        // The Unix mode 0100644 (regular file, rw-r--r--) goes in the upper 16 bits of the
        // external attributes.
        info.external_fa = 0100644u << 16;
        const QByteArray name = e.name.toUtf8();
        // JPEG data does not shrink: stored.
        ok = ok && zipOpenNewFileInZip64(zf, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0,
                                         0) == ZIP_OK;
        // Empty data skips the write call, and once one step fails ok short-circuits every later
        // step.
        ok = ok && (e.data.isEmpty() || zipWriteInFileInZip(zf, e.data.constData(),
                                                            static_cast<unsigned>(e.data.size())) == ZIP_OK);
        ok = ok && zipCloseFileInZip(zf) == ZIP_OK;
    }
    // zipClose is evaluated first, so it runs even after an earlier failure.
    ok = zipClose(zf, nullptr) == ZIP_OK && ok;
    // QFile::rename does not overwrite an existing file, so any older archive is removed first.
    QFile::remove(path);
    return ok && QFile::rename(temp, path);
}

QByteArray badged(const QString& framePath)
{
    QImage image(framePath);
    if (image.isNull()) {
        return {};
    }
    image = image.convertToFormat(QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The badge height is a seventh of the frame height, at least 8 pixels: a 228-high frame gives
    // h = 32, a 96 × 32 badge 10 pixels in from the top and right edges, and 24-pixel text.
    const int h = std::max(8, image.height() / 7);
    const QRect badge(image.width() - h * 3 - h / 3, h / 3, h * 3, h);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 30, 40));
    p.drawRoundedRect(badge, h / 4.0, h / 4.0);
    QFont font = p.font();
    font.setPixelSize(std::max(6, h * 3 / 4));
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(badge, Qt::AlignCenter, QStringLiteral("LIVE"));
    p.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return jpeg;
}

} // namespace

int main(int argc, char** argv)
{
    // A QGuiApplication is needed because badged draws text with QFont.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int b = int(args.indexOf(QStringLiteral("--bundle")));
    const int o = int(args.indexOf(QStringLiteral("--out")));
    // Both flags need a value after them.
    if (b < 0 || o < 0 || b + 1 >= args.size() || o + 1 >= args.size()) {
        std::fprintf(stderr, "usage: vadarchives --bundle DIR --out DIR\n");
        return 2;
    }
    const QString bundle = args[b + 1];
    const QString out = args[o + 1];
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "vadarchives: cannot create %s\n", qPrintable(out));
        return 1;
    }
    using assetgen::Device;
    // Each device reads its own animations folder and clip suffix; an empty folder, an unreadable
    // frame or a failed write ends the run with status 1.
    for (const Device device : {Device::Tablet, Device::PhoneRetina, Device::Phone}) {
        const assetgen::DeviceFolders folders = assetgen::foldersFor(device);
        for (const QString& word : {QStringLiteral("puzzle"), QStringLiteral("garden")}) {
            const QDir clip(bundle + QLatin1Char('/') + QLatin1String(folders.animations) +
                            QStringLiteral("/promo_") + word + QLatin1String(folders.clipSuffix));
            // Frames are taken in plain name order and renamed f1, f2, and so on, by position.
            const QStringList frames = clip.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
            if (frames.isEmpty()) {
                std::fprintf(stderr, "vadarchives: no frames in %s\n", qPrintable(clip.path()));
                return 1;
            }
            std::vector<Entry> entries;
            for (int i = 0; i < frames.size(); ++i) {
                QByteArray jpeg = badged(clip.filePath(frames[i]));
                if (jpeg.isEmpty()) {
                    std::fprintf(stderr, "vadarchives: unreadable frame %s\n",
                                 qPrintable(clip.filePath(frames[i])));
                    return 1;
                }
                entries.push_back({QStringLiteral("f%1.jpg").arg(i + 1), std::move(jpeg)});
            }
            if (word == QLatin1String("garden")) {
                // Half the frame count, rounded down: 30 frames give 15.
                entries.push_back({QStringLiteral("short.txt"), QByteArray::number(int(frames.size()) / 2)});
            }
            // For example, news_puzzle_404.zip on the tablet.
            const QString name = QStringLiteral("news_%1%2.zip").arg(word, QLatin1String(folders.clipSuffix));
            if (!writeZip(out + QLatin1Char('/') + name, entries)) {
                std::fprintf(stderr, "vadarchives: cannot write %s\n", qPrintable(name));
                return 1;
            }
        }
    }
    // The empty stamp file is written only after every archive has succeeded.
    QFile stamp(out + QStringLiteral("/.vadarchives-stamp"));
    if (!stamp.open(QIODevice::WriteOnly)) {
        return 1;
    }
    return 0;
}
