/*
 * Holds one video's verdict and packs it into a four-bit integer for storage. Setting a thumb or a
 * flag marks the row unsent and bumps its change count; reading the packed form back drops rows
 * without an id and settles a row that claims both thumbs.
 */
#include "mediareportrow.h"

namespace {
constexpr int kThumbDownBit = 1 << 0;
constexpr int kThumbUpBit = 1 << 1;
constexpr int kDirtyBit = 1 << 2;
constexpr int kFlagBit = 1 << 3;
} // namespace

void MediaReportRow::setThumbUp(bool up, bool down)
{
    if (up) {
        m_thumbUp = true;
        m_thumbDown = false;
    } else if (down) {
        m_thumbUp = false;
        m_thumbDown = true;
    } else {
        // Neither thumb set: the row stays as it was, neither unsent nor counted as changed.
        return;
    }
    touch();
}

void MediaReportRow::setFlagged()
{
    // Counted as a change even when already flagged, so an upload under way leaves the row unsent.
    m_flag = true;
    touch();
}

QVariantMap MediaReportRow::archive() const
{
    // Thumbs up on an unsent row packs as 2 | 4 = 6.
    const int bits = (m_thumbDown ? kThumbDownBit : 0) | (m_thumbUp ? kThumbUpBit : 0) |
                     (m_dirty ? kDirtyBit : 0) | (m_flag ? kFlagBit : 0);
    return {{QStringLiteral("videoid"), m_videoId}, {QStringLiteral("f"), bits}};
}

std::shared_ptr<MediaReportRow> MediaReportRow::unarchive(const QVariantMap& map)
{
    const QVariant id = map.value(QStringLiteral("videoid"));
    if (id.typeId() != QMetaType::QString || id.toString().isEmpty())
        return nullptr;
    auto row = std::make_shared<MediaReportRow>(id.toString());
    const int bits = map.value(QStringLiteral("f")).toInt();
    // A stored row that claims both thumbs keeps the one that wins when set.
    row->m_thumbUp = (bits & kThumbUpBit) != 0;
    // Bits 3 (both thumbs) read back as up only; a missing "f" reads as 0, so everything is false.
    row->m_thumbDown = !row->m_thumbUp && (bits & kThumbDownBit) != 0;
    row->m_dirty = (bits & kDirtyBit) != 0;
    row->m_flag = (bits & kFlagBit) != 0;
    return row;
}
