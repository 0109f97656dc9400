/*
 * Turns a chosen movie into the TV's JPEG frames. naturalSize reads the stored picture size with
 * FFmpeg, and transcoderArguments builds the transcoder's command line from that size. run empties
 * the target folder, runs the transcoder, lists the frames written and, for a library video, pads
 * each frame to the TV size on black. Each failure inside run removes the folder it made. swapIn
 * then moves a finished cut into place over the frames in use, on the main thread.
 */
#include "stage/uservideocut.h"

#include "platform/ffmpeg/ffmpegptr.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/threadaffinity.h"
#include "recording/mainffmpeg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Rounds an odd size up by one, so 227 becomes 228; even sizes pass through unchanged.
int makeEven(int n)
{
    return n % 2 == 1 ? n + 1 : n;
}

QString sizeText(int w, int h)
{
    return QStringLiteral("%1x%2").arg(w).arg(h);
}

} // namespace

QSize UserVideoCut::frameSize(platform::DeviceKind kind)
{
    switch (kind) {
    case platform::DeviceKind::Tablet:
        return {404, 228};
    case platform::DeviceKind::PhoneRetina:
        return {336, 188};
    case platform::DeviceKind::Phone:
        break;
    }
    // Phone, and any kind the switch does not list, gets 168x94.
    return {168, 94};
}

QSize UserVideoCut::naturalSize(const QString& path)
{
    AVFormatContext* raw = nullptr;
    const QByteArray encoded = QFile::encodeName(path);
    if (!QFileInfo(path).isFile() || avformat_open_input(&raw, encoded.constData(), nullptr, nullptr) < 0) {
        return {};
    }
    platform::InputContextPtr context(raw);
    if (avformat_find_stream_info(context.get(), nullptr) < 0) {
        return {};
    }
    // A file with no video stream, such as audio only, gives a negative index and so the empty
    // size.
    const int best = av_find_best_stream(context.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (best < 0) {
        return {};
    }
    const AVCodecParameters* par = context->streams[best]->codecpar;
    if (par->width <= 0 || par->height <= 0) {
        return {};
    }
    return {par->width, par->height};
}

UserVideoCut::Arguments UserVideoCut::transcoderArguments(QSize natural, QSize tv, bool fromCamera,
                                                          bool rotate, const QString& input,
                                                          const QString& output)
{
    Arguments result;
    QStringList& a = result.argv;
    a << QStringLiteral("ffmpeg") << QStringLiteral("-i") << input << QStringLiteral("-t")
      << QStringLiteral("00:00:15") << QStringLiteral("-r") << QStringLiteral("10")
      << QStringLiteral("-qscale") << QStringLiteral("3.5");
    const int W = natural.width();
    const int H = natural.height();
    const int TW = tv.width();
    const int TH = tv.height();
    // When any size is unknown, for instance naturalSize gave (0, 0), no scale, crop or turn is
    // asked for, and the frames keep the movie's own size.
    if (W <= 0 || H <= 0 || TW <= 0 || TH <= 0) {
        a << output;
        return result;
    }
    // The scaled picture keeps the movie's shape and fills the TV's width (landscape) or height.
    int w = 0;
    int h = 0;
    if (W > H) {
        w = TW;
        // qint64 keeps the product from overflowing int before the division. Example: 1000x567 on
        // a 404x228 TV gives w = 404 and h = 567*404/1000 = 229, which makeEven raises to 230.
        h = int(qint64(H) * TW / W);
    } else {
        w = int(qint64(W) * TH / H);
        h = TH;
    }
    w = makeEven(w);
    h = makeEven(h);
    // Only a camera movie whose scaled picture covers the whole TV is cropped. A library movie, or
    // one narrower than the TV, is scaled to w x h and padded later by fitOnBlack.
    const bool crop = fromCamera && w >= TW && h >= TH;
    if (!crop) {
        a << QStringLiteral("-s") << sizeText(w, h);
        if (rotate) {
            a << QStringLiteral("-vf") << QStringLiteral("vflip,hflip");
            result.turned = true;
        }
        a << output;
        return result;
    }
    // The centre TW x TH of the picture scaled to w x h. The transcoder crops the decoded
    // picture before it scales to "-s", so the window is taken in the movie's own pixels: the
    // same part of the picture, then scaled to the TV's size.
    const int cx = std::max(0, (w - TW) / 2);
    const int cy = std::max(0, (h - TH) / 2);
    // Continuing the example: cx = 0, cy = (230-228)/2 = 1, cw = round(404*1000/404) = 1000, ch =
    // round(228*567/230) = 562, sx = 0, and sy = round(1*567/230) = 2, which the clamp to 0..5
    // keeps. The result is crop=1000:562:0:2. The clamps hold the window inside the movie whatever
    // the rounding does.
    const int cw = std::clamp(int(std::lround(double(TW) * W / w)), 1, W);
    const int ch = std::clamp(int(std::lround(double(TH) * H / h)), 1, H);
    const int sx = std::clamp(int(std::lround(double(cx) * W / w)), 0, W - cw);
    const int sy = std::clamp(int(std::lround(double(cy) * H / h)), 0, H - ch);
    QString filter = QStringLiteral("crop=%1:%2:%3:%4").arg(cw).arg(ch).arg(sx).arg(sy);
    if (rotate) {
        filter += QStringLiteral(",vflip,hflip");
        result.turned = true;
    }
    a << QStringLiteral("-s") << sizeText(TW, TH) << QStringLiteral("-vf") << filter << output;
    return result;
}

QString UserVideoCut::userPickedVideoPath()
{
    return platform::Paths::cachesPath(QStringLiteral("movie"));
}

QString UserVideoCut::cutFolderPath()
{
    return platform::Paths::cachesPath(QStringLiteral("movie-cut"));
}

QStringList UserVideoCut::frameFiles(const QString& folder)
{
    const QDir dir(folder);
    QStringList paths;
    for (const QString& name :
         dir.entryList({QStringLiteral("image*.jpg")}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        paths << dir.filePath(name);
    }
    return paths;
}

bool UserVideoCut::fitOnBlack(const QString& path, QSize size)
{
    QImage image(path);
    if (image.isNull() || size.isEmpty()) {
        return false;
    }
    if (image.size() == size) {
        return true;
    }
    const QImage scaled = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage canvas(size, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        // Example: a 128x228 frame on a 404x228 TV lands at x = (404-128)/2 = 138, with black on
        // both sides. The painter is scoped so that it ends before the canvas is saved.
        painter.drawImage(QPoint((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2),
                          scaled);
    }
    return canvas.save(path, "JPG", 100);
}

platform::Result<QStringList> UserVideoCut::run(const Request& request, const Callback& progress,
                                                const Callback& frameCount)
{
    QDir folder(request.folder);
    // The folder is removed first so that frames from an earlier cut can never be listed alongside
    // the new ones.
    if (request.folder.isEmpty() || (folder.exists() && !folder.removeRecursively()) ||
        !QDir().mkpath(request.folder)) {
        return platform::failure(QStringLiteral("The folder %1 cannot be made.").arg(request.folder));
    }
    const QSize natural = naturalSize(request.input);
    const Arguments args =
        transcoderArguments(natural, request.frameSize, request.fromCamera, request.rotate,
                            QDir::cleanPath(request.input), folder.filePath(QStringLiteral("image%03d.jpg")));
    // File names go to the transcoder in the file system's own encoding, so any name works.
    std::vector<QByteArray> bytes;
    for (const QString& arg : args.argv) {
        bytes.push_back(QFile::encodeName(arg));
    }
    // These pointers point into bytes, which therefore must outlive runTranscode. The trailing
    // null ends the list the way a C argv is ended.
    std::vector<const char*> argv;
    for (const QByteArray& b : bytes) {
        argv.push_back(b.constData());
    }
    argv.push_back(nullptr);
    const auto cut = runTranscode(int(bytes.size()), argv.data(), progress, frameCount);
    const QStringList frames = frameFiles(request.folder);
    // A transcoder that reports success but wrote no frame also counts as a failure, and the
    // folder is removed.
    if (!cut || frames.isEmpty()) {
        folder.removeRecursively();
        return platform::failure(cut ? QStringLiteral("The video gave no pictures.") : cut.errorMessage());
    }
    // A library video's frames are brought to the TV's picture; a camera's keep the cut's.
    const int n = int(frames.size());
    for (int k = 0; k < n; ++k) {
        if (!request.fromCamera && !fitOnBlack(frames[k], request.frameSize)) {
            folder.removeRecursively();
            return platform::failure(QStringLiteral("The frame %1 cannot be written.").arg(frames[k]));
        }
        if (progress) {
            // Example: with 40 frames, the sizing step reports 41 for the first frame and 80 for
            // the last.
            progress(n + 1 + k);
        }
    }
    return frames;
}

platform::Result<QStringList> UserVideoCut::swapIn(const QString& cutFolder, const QString& workFolder)
{
    ONLY_MAIN_THREAD();
    // A cut with no frames never replaces the frames in use.
    if (frameFiles(cutFolder).isEmpty()) {
        return platform::failure(QStringLiteral("The cut has no frames."));
    }
    // The old frames step aside first and are dropped only once the new ones are in place.
    const QString old = workFolder + QStringLiteral("-old");
    QDir(old).removeRecursively();
    const bool hadOld = QFileInfo::exists(workFolder);
    if (hadOld && !QDir().rename(workFolder, old)) {
        return platform::failure(QStringLiteral("The folder %1 cannot be replaced.").arg(workFolder));
    }
    // If this rename fails, the old frames are renamed back, so workFolder keeps what it had.
    if (!QDir().rename(cutFolder, workFolder)) {
        if (hadOld) {
            (void)QDir().rename(old, workFolder);
        }
        return platform::failure(QStringLiteral("The folder %1 cannot be replaced.").arg(workFolder));
    }
    QDir(old).removeRecursively();
    // The folder is listed again so that the returned paths point into workFolder and not into the
    // cut folder.
    return frameFiles(workFolder);
}
