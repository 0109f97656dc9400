#pragma once

#include <QHash>
#include <QImage>
#include <QString>

#include <deque>
#include <mutex>

// Decoded frame images kept in memory up to a byte limit, oldest out first. Reading an image
// does not refresh it. The admission test counts the image being added twice, so the cache
// always keeps one image's worth of headroom below its limit. Safe to use from several threads.
class MemImageCache
{
  public:
    explicit MemImageCache(qint64 maxBytesLimit);

    // The cached image, or a null image.
    [[nodiscard]] QImage getImage(const QString& key) const;
    // Nothing when the key is cached already.
    void addImage(const QImage& image, const QString& key);
    // The counted size: the image's pixel bytes, so a retina image counts what it really holds.
    [[nodiscard]] static qint64 getImageMemBytes(const QImage& image);

    [[nodiscard]] qint64 maxBytesLimit() const { return m_maxBytesLimit; }
    [[nodiscard]] qint64 currentBytes() const;
    [[nodiscard]] int count() const;

  private:
    void ensureMemoryCapacity(qint64 bytes);

    mutable std::mutex m_mutex;
    QHash<QString, QImage> m_images;
    std::deque<QString> m_order; // newest first
    qint64 m_maxBytesLimit;
    qint64 m_currentBytes = 0;
};
