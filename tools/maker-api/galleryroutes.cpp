// The gallery's side of the maker's host: the signed report upload, the thumbnails and the
// player's clips.

#include "routegroups.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QString>

namespace {

// The path is matched exactly and only for POST; other methods on it fall through to the later
// checks and end up unanswered here.
const std::string kReportPath = "/rest/Chumline/v1/video/report-event/YouTube/";
const char* const kReportSalt = "7mq2vr9pk4d";

// The report's signature covers the word, the device, the time and the exact body bytes.
bool reportSignatureHolds(const httplib::Request& req)
{
    if (!req.has_param("timestamp") || !req.has_param("did") || !req.has_param("sig"))
        return false;
    // The signed text joins the fixed word, did, timestamp, the raw body and then the salt, in
    // that order with no separators between them.
    const std::string text =
        "YouTube" + req.get_param_value("did") + req.get_param_value("timestamp") + req.body + kReportSalt;
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha1).toHex();
    // toHex gives lower-case hex and the comparison is exact, so a sig sent in upper case does not
    // match.
    return digest.toStdString() == req.get_param_value("sig");
}

// A thumbnail drawn from the video's id: a frame of its own colour with a play mark.
std::string thumbnailFor(const std::string& id)
{
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(id), QCryptographicHash::Md5);
    // Each channel halves a digest byte and adds 60, giving 60 to 187: a mid-tone colour that is
    // the same for the same id on every request.
    const QColor base(static_cast<unsigned char>(digest[0]) / 2 + 60,
                      static_cast<unsigned char>(digest[1]) / 2 + 60,
                      static_cast<unsigned char>(digest[2]) / 2 + 60);
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(base);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 200));
    painter.drawEllipse(QPointF(160, 120), 50, 50);
    painter.setBrush(base.darker(150));
    const QPointF play[3] = {{145, 95}, {145, 145}, {185, 120}};
    painter.drawPolygon(play, 3);
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // The image is encoded as JPEG at quality 85 and is drawn afresh on each request; nothing is
    // cached.
    image.save(&buffer, "JPEG", 85);
    return jpeg.toStdString();
}

// The clip every player address plays: made at build time beside the server.
std::string clipBytes()
{
    // The clip is looked up beside the running executable, resolved through /proc/self/exe, so the
    // server's working directory does not matter.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    QFile file(QFileInfo(exe).dir().filePath(QStringLiteral("media/gallery-clip.mp4")));
    // A missing or unreadable file gives an empty string, which the player route turns into a 404.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

bool answerGalleryRoute(const httplib::Request& req, httplib::Response& res, const RouteContext&)
{
    const std::string& path = req.path;
    if (path == kReportPath && req.method == "POST") {
        if (reportSignatureHolds(req)) {
            res.set_content("{\"result\":\"ok\"}", "application/json");
        } else {
            res.status = 403;
            res.set_content("bad signature", "text/plain");
        }
        return true;
    }
    static const std::string thumbs = "/thumbs/";
    // The size check needs at least one character of id before .jpg: /thumbs/a.jpg gives the id a,
    // while /thumbs/.jpg is not handled here.
    if (path.rfind(thumbs, 0) == 0 && path.size() > thumbs.size() + 4 &&
        path.compare(path.size() - 4, 4, ".jpg") == 0) {
        res.set_content(thumbnailFor(path.substr(thumbs.size(), path.size() - thumbs.size() - 4)),
                        "image/jpeg");
        return true;
    }
    if (path.rfind("/player/", 0) == 0) {
        // The file is read from disk on every player request, whatever follows /player/ in the
        // path.
        const std::string clip = clipBytes();
        if (clip.empty()) {
            res.status = 404;
            res.set_content("no clip was built", "text/plain");
        } else {
            res.set_content(clip, "video/mp4");
        }
        return true;
    }
    return false;
}

const bool registered = RouteGroups::add(&answerGalleryRoute);

} // namespace
