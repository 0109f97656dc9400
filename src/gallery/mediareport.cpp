#include "mediareport.h"

#include "ksx/ksxhttpproxyhelper.h"
#include "ksx/ksxuidevicehardware.h"
#include "ksx/ksxurlutils.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/log.h"
#include "platform/services/boundedreply.h"
#include "platform/services/credentialrule.h"
#include "platform/services/requestdeadline.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// Seconds between the Unix epoch and the reference date the clock counts from.
constexpr double kReferenceToUnix = 978307200.0;
constexpr qint64 kMaxAnswerBytes = 64 * 1024;
constexpr double kReportTimeout = 60;
const char* const kSalt = "7mq2vr9pk4d";
const char* const kService = "YouTube";

QByteArray jsonString(const QString& text)
{
    // An array of one string is the writer's way to escape a string; the brackets go.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

MediaReport::MediaReport() = default;

MediaReport::~MediaReport()
{
    if (m_reply)
        m_reply->abort();
}

void MediaReport::updateMedia(const QString& videoId, bool thumbUp, bool thumbDown, bool flag)
{
    std::shared_ptr<MediaReportRow> row = m_map.value(videoId);
    if (!row) {
        row = std::make_shared<MediaReportRow>(videoId);
        m_map.insert(videoId, row);
        m_rows.append(row);
    }
    if (thumbUp || thumbDown)
        row->setThumbUp(thumbUp, thumbDown);
    if (flag) {
        row->setFlagged();
        m_flagged.insert(videoId);
    }
}

void MediaReport::dataUpdateSent()
{
    for (const auto& row : m_rows)
        row->updateSentData();
}

MediaReport::Upload MediaReport::makeUpload(const QList<std::shared_ptr<MediaReportRow>>& rows,
                                            const QString& deviceId, qint64 timestampMs)
{
    // Written by hand so the keys keep their order; the signature covers exactly these bytes.
    QByteArray body = "{\"eventReports\":[";
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const MediaReportRow& row = *rows[i];
        body += (i ? "," : "") + QByteArray("{\"videoId\":") + jsonString(row.videoId()) +
                ",\"up\":" + (row.thumbUp() ? "1" : "0") + ",\"down\":" + (row.thumbDown() ? "1" : "0") +
                ",\"flag\":" + (row.flag() ? "1" : "0") + "}";
    }
    body += "]}";

    const QString timestamp = QString::number(timestampMs);
    const QString signedText =
        QLatin1String(kService) + deviceId + timestamp + QString::fromUtf8(body) + QLatin1String(kSalt);
    const QString sig = KsxURLUtils::URL_UTF8EncodedString(KsxURLUtils::sha1StringWithString(signedText));
    const QString query = QStringLiteral("timestamp=%1&did=%2&sig=%3").arg(timestamp, deviceId, sig);
    const QString address = QStringLiteral("http://%1/rest/Chumline/v1/video/report-event/%2/?%3")
                                .arg(KsxHttpProxyHelper::primaryHost(), QLatin1String(kService), query);
    return {body, KsxHttpProxyHelper::getUrl(address)};
}

void MediaReport::sendData()
{
    QList<std::shared_ptr<MediaReportRow>> unsent;
    for (const auto& row : m_rows) {
        if (row->dirty())
            unsent.append(row);
    }
    if (unsent.isEmpty())
        return;
    // One upload at a time: a second one would carry the same rows again.
    if (m_reply)
        return;

    const auto ms = static_cast<qint64>((platform::Clock::shared().now() + kReferenceToUnix) * 1000.0);
    const Upload upload = makeUpload(unsent, KsxUIDeviceHardware::uniqueIdentifier(), ms);

    m_inFlight.clear();
    for (const auto& row : unsent)
        m_inFlight.append({row, row->changeCount()});

    QNetworkRequest request{QUrl(upload.url)};
    request.setTransferTimeout(static_cast<int>(kReportTimeout * 1000));
    // A server too slow to ever finish is given up on; the rows it never answered for go with the
    // next report.
    platform::setRequestDeadline(
        request, platform::transferDeadline(kReportTimeout, kMaxAnswerBytes, upload.body.size()));
    // The server reads the body as the JSON it is.
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // The ratings and views of videos: the device is named in the signed address, not here.
    platform::CredentialRule::markBody(request, platform::CredentialRule::Body::Plain);
    m_transfer.emplace();
    // Only the status is read; a body, endless or not, is held to a few kilobytes on its way.
    m_reply = platform::BoundedReply::send(request, "POST", kMaxAnswerBytes, upload.body);
    connect(m_reply, &QNetworkReply::finished, this, &MediaReport::finishUpload);
}

void MediaReport::finishUpload()
{
    QNetworkReply* reply = m_reply;
    if (!reply)
        return;
    m_reply = nullptr;
    m_transfer.reset();
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool answered = status.isValid();
    if (answered) {
        for (const auto& [row, changes] : std::as_const(m_inFlight)) {
            if (row->changeCount() == changes)
                row->updateSentData();
        }
    } else {
        platform::Log::write(platform::Log::Level::Warning,
                             QStringLiteral("gallery: report upload failed: %1").arg(reply->errorString()));
    }
    m_inFlight.clear();
    emit uploadFinished(answered ? status.toInt() : 0);
}

QVariantMap MediaReport::archive() const
{
    QVariantList rows;
    for (const auto& row : m_rows)
        rows.append(row->archive());
    return {{QStringLiteral("mr"), rows}};
}

void MediaReport::unarchive(const QVariantMap& map)
{
    m_rows.clear();
    m_map.clear();
    m_flagged.clear();
    for (const QVariant& value : map.value(QStringLiteral("mr")).toList()) {
        auto row = MediaReportRow::unarchive(value.toMap());
        if (!row)
            continue;
        if (const auto earlier = m_map.value(row->videoId()))
            m_rows.removeOne(earlier);
        m_map.insert(row->videoId(), row);
        m_rows.append(row);
    }
    for (const auto& row : std::as_const(m_rows)) {
        if (row->flag())
            m_flagged.insert(row->videoId());
    }
}
