/*
 * Saves movies and JPEG images into the album folder and tests whether a movie is one the album
 * accepts. folder() gives the folder for each save, newItemStem() a name from the clock, and
 * UniqueFile does the writing. The result of a save goes to answer(), which passes it to the
 * scheduler.
 */
#include "platform/media/desktopphotoalbum.h"

#include "platform/ffmpeg/ffmpegptr.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/scheduler.h"
#include "platform/media/uniquefile.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

namespace platform {

namespace {
const QDateTime kReferenceDate(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
} // namespace

DesktopPhotoAlbum::DesktopPhotoAlbum(QString folder) : m_folder(std::move(folder)) {}

QString DesktopPhotoAlbum::folder() const
{
    // An empty folder is resolved again on every call, so a change to Paths::videos() affects the
    // next save.
    return m_folder.isEmpty() ? QDir(Paths::videos()).filePath(QStringLiteral("Vellumcast")) : m_folder;
}

bool DesktopPhotoAlbum::isPlayableMovie(const QString& path)
{
    if (!QFileInfo(path).isFile()) {
        return false;
    }
    AVFormatContext* raw = nullptr;
    const QByteArray encoded = QFile::encodeName(path);
    // On failure there is no context to free, so the early return needs no cleanup.
    if (avformat_open_input(&raw, encoded.constData(), nullptr, nullptr) < 0) {
        return false;
    }
    // From here on the context is held by InputContextPtr, so the later early returns need no
    // explicit close.
    InputContextPtr context(raw);
    // The MP4 and MOV demuxer; it names every format of its family.
    const QByteArray demuxer(context->iformat ? context->iformat->name : "");
    // The demuxer name can list several formats separated by commas, so it is split and matched by
    // entry: a name like "mov,mp4,m4a" passes on "mp4".
    if (!demuxer.split(',').contains("mp4") && !demuxer.split(',').contains("mov")) {
        return false;
    }
    // Reading stream info is what fills codec_id, width and height in the loop below.
    if (avformat_find_stream_info(context.get(), nullptr) < 0) {
        return false;
    }
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        const AVCodecParameters* codec = stream->codecpar;
        // Attached pictures, such as cover art, are video streams that hold a single image, so
        // they don't count as the movie.
        if (codec->codec_type != AVMEDIA_TYPE_VIDEO || (stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            continue;
        }
        // The first H.264 or MPEG-4 stream with a positive size is enough; any other stream
        // doesn't matter.
        if ((codec->codec_id == AV_CODEC_ID_H264 || codec->codec_id == AV_CODEC_ID_MPEG4) &&
            codec->width > 0 && codec->height > 0) {
            return true;
        }
    }
    return false;
}

bool DesktopPhotoAlbum::isVideoCompatible(const QString& path) const
{
    return isPlayableMovie(path);
}

QString DesktopPhotoAlbum::newItemStem()
{
    // now() is taken as seconds after kReferenceDate: 90.5 becomes 90500 ms after it, and the time
    // is then shown in local time.
    const QDateTime now = kReferenceDate.addMSecs(qint64(Clock::shared().now() * 1000.0)).toLocalTime();
    return QStringLiteral("Vellumcast ") + now.toString(QStringLiteral("yyyy-MM-dd hh.mm.ss"));
}

void DesktopPhotoAlbum::saveVideo(const QString& path, Completion completion)
{
    // "clip.MOV" keeps "mov"; a name with no suffix is saved as "mp4".
    QString extension = QFileInfo(path).suffix().toLower();
    if (extension.isEmpty()) {
        extension = QStringLiteral("mp4");
    }
    answer(UniqueFile::copy(path, folder(), newItemStem(), extension), std::move(completion));
}

void DesktopPhotoAlbum::saveImage(const QImage& image, Completion completion)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // A null image, or an encode into memory at quality 90 that fails, answers with a failure and
    // writes no file.
    if (image.isNull() || !image.save(&buffer, "JPEG", 90)) {
        answer(failure(QStringLiteral("the image could not be encoded")), std::move(completion));
        return;
    }
    answer(UniqueFile::write(folder(), newItemStem(), QStringLiteral("jpg"), jpeg), std::move(completion));
}

void DesktopPhotoAlbum::answer(Result<QString> saved, Completion completion)
{
    // Without a completion nothing is scheduled, although the file has already been written.
    if (!completion) {
        return;
    }
    // The result goes to the scheduler with no delay instead of being returned here.
    Scheduler::shared().after(
        0, this, [saved = std::move(saved), completion = std::move(completion)] { completion(saved); });
}

} // namespace platform
