#pragma once

#include <QString>
#include <QVariantMap>

#include <memory>

// The user's verdict on one video: thumbs up or down (never both), reported or not, and whether
// the server has yet to hear of it. A row, once created, is never removed; a flag is never
// cleared.
class MediaReportRow
{
  public:
    explicit MediaReportRow(QString videoId) : m_videoId(std::move(videoId)) {}

    [[nodiscard]] const QString& videoId() const { return m_videoId; }
    [[nodiscard]] bool thumbUp() const { return m_thumbUp; }
    [[nodiscard]] bool thumbDown() const { return m_thumbDown; }
    [[nodiscard]] bool flag() const { return m_flag; }
    [[nodiscard]] bool dirty() const { return m_dirty; }

    // Thumbs up wins over down; either marks the row unsent; neither changes nothing.
    void setThumbUp(bool up, bool down);
    void setFlagged();
    // The server has heard of the row.
    void updateSentData() { m_dirty = false; }

    // Counts every change, so an upload can tell which rows changed while it was under way.
    [[nodiscard]] quint64 changeCount() const { return m_changes; }

    // Stored form: {"videoid": id, "f": bit 0 down, bit 1 up, bit 2 unsent, bit 3 flagged}.
    [[nodiscard]] QVariantMap archive() const;
    // Nothing without a video id.
    [[nodiscard]] static std::shared_ptr<MediaReportRow> unarchive(const QVariantMap& map);

  private:
    void touch()
    {
        m_dirty = true;
        ++m_changes;
    }

    QString m_videoId;
    bool m_thumbUp = false;
    bool m_thumbDown = false;
    bool m_flag = false;
    bool m_dirty = false;
    quint64 m_changes = 0;
};
