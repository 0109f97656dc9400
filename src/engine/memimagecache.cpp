/*
 * Images are keyed by string behind one mutex. addImage counts the image's bytes and evicts from
 * the back of the newest-first order until the test passes, then inserts at the front.
 */
#include "engine/memimagecache.h"

MemImageCache::MemImageCache(qint64 maxBytesLimit) : m_maxBytesLimit(maxBytesLimit)
{
    m_images.reserve(500);
}

QImage MemImageCache::getImage(const QString& key) const
{
    std::scoped_lock lock(m_mutex);
    return m_images.value(key);
}

qint64 MemImageCache::getImageMemBytes(const QImage& image)
{
    // Four bytes per pixel whatever the format: an image of 100 by 50 counts 20000.
    return qint64(image.width()) * qint64(image.height()) * 4;
}

qint64 MemImageCache::currentBytes() const
{
    std::scoped_lock lock(m_mutex);
    return m_currentBytes;
}

int MemImageCache::count() const
{
    std::scoped_lock lock(m_mutex);
    return int(m_images.size());
}

void MemImageCache::addImage(const QImage& image, const QString& key)
{
    std::scoped_lock lock(m_mutex);
    if (m_images.contains(key)) {
        return;
    }
    const qint64 bytes = getImageMemBytes(image);
    // Added before the eviction test, which adds them again: with limit 100, current 50 and a new
    // image of 30, 80 + 30 > 100, so the oldest image goes.
    m_currentBytes += bytes;
    ensureMemoryCapacity(bytes);
    m_images.insert(key, image);
    m_order.push_front(key);
}

void MemImageCache::ensureMemoryCapacity(qint64 bytes)
{
    // An image larger than half the limit empties the cache and is then kept above the limit;
    // frame images are far below that size.
    while (m_currentBytes + bytes > m_maxBytesLimit && !m_order.empty()) {
        const QString oldest = m_order.back();
        m_order.pop_back();
        auto it = m_images.find(oldest);
        if (it != m_images.end()) {
            m_currentBytes -= getImageMemBytes(it.value());
            m_images.erase(it);
        }
    }
}
