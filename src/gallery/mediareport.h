#pragma once

#include "mediareportrow.h"

#include "platform/social/servicetransfers.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantMap>

#include <memory>
#include <optional>

class QNetworkReply;

// Every rating and report the user made, one row per video, and their signed upload to the
// maker's API host.
class MediaReport : public QObject
{
    Q_OBJECT

  public:
    MediaReport();
    ~MediaReport() override;

    // Records a rating or a report; a row is created for a video seen the first time, even when
    // nothing is set.
    void updateMedia(const QString& videoId, bool thumbUp, bool thumbDown, bool flag);

    // Uploads the unsent rows; nothing when every row is sent. Any answer of the server marks the
    // uploaded rows sent; a failure without an answer keeps them for the next upload. A row that
    // changed while the upload was under way stays unsent: the server has not heard its news.
    void sendData();
    // Marks every row sent.
    void dataUpdateSent();

    [[nodiscard]] const QList<std::shared_ptr<MediaReportRow>>& mediaReportRows() const { return m_rows; }
    [[nodiscard]] std::shared_ptr<MediaReportRow> rowFor(const QString& videoId) const
    {
        return m_map.value(videoId);
    }
    [[nodiscard]] const QSet<QString>& flaggedMedia() const { return m_flagged; }
    [[nodiscard]] bool isUploading() const { return !m_reply.isNull(); }

    // The body and the signed address of an upload of these rows at this time, from this device.
    struct Upload
    {
        QByteArray body;
        QString url;
    };
    [[nodiscard]] static Upload makeUpload(const QList<std::shared_ptr<MediaReportRow>>& rows,
                                           const QString& deviceId, qint64 timestampMs);

    [[nodiscard]] QVariantMap archive() const;
    // Rows with the same video collapse into the last one stored.
    void unarchive(const QVariantMap& map);

  signals:
    // The upload ended: the server's status, or 0 when no answer came.
    void uploadFinished(int httpStatus);

  private:
    void finishUpload();

    QList<std::shared_ptr<MediaReportRow>> m_rows;
    QHash<QString, std::shared_ptr<MediaReportRow>> m_map;
    QSet<QString> m_flagged;
    QPointer<QNetworkReply> m_reply;
    QList<QPair<std::shared_ptr<MediaReportRow>, quint64>> m_inFlight;
    // The upload is a transfer with the maker's server for as long as it runs.
    std::optional<platform::ServiceTransfers::Token> m_transfer;
};
