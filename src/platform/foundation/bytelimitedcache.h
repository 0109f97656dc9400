#pragma once

#include <QHash>
#include <QString>

#include <list>
#include <memory>
#include <mutex>
#include <utility>

namespace platform {

// Values made once and shared, kept by key while their bytes together stay within a limit: a
// new value pushes out the ones used longest ago. What a value costs is said when it is put in;
// a value that alone costs more than the limit is handed back but not kept. Values stay alive
// for whoever still holds them after they left. Safe on any number of threads at once.
template <typename Value> class ByteLimitedCache
{
  public:
    explicit ByteLimitedCache(qint64 maxBytes) : m_maxBytes(maxBytes) {}

    // The value kept under `key`, now the most lately used; null when none is.
    [[nodiscard]] std::shared_ptr<const Value> get(const QString& key)
    {
        std::scoped_lock lock(m_mutex);
        const auto it = m_entries.find(key);
        if (it == m_entries.end()) {
            return nullptr;
        }
        m_recency.splice(m_recency.begin(), m_recency, it->recency);
        return it->value;
    }

    // Keeps `value` under `key` at a cost of `bytes`, unless another thread put one there first:
    // gives the one kept (or `value` itself, when it is too large to keep).
    std::shared_ptr<const Value> put(const QString& key, std::shared_ptr<const Value> value, qint64 bytes)
    {
        std::scoped_lock lock(m_mutex);
        if (const auto it = m_entries.find(key); it != m_entries.end()) {
            m_recency.splice(m_recency.begin(), m_recency, it->recency);
            return it->value;
        }
        if (bytes > m_maxBytes) {
            return value;
        }
        while (m_bytes + bytes > m_maxBytes && !m_recency.empty()) {
            const auto oldest = m_entries.find(m_recency.back());
            m_bytes -= oldest->bytes;
            m_entries.erase(oldest);
            m_recency.pop_back();
        }
        m_recency.push_front(key);
        m_entries.insert(key, Entry{value, bytes, m_recency.begin()});
        m_bytes += bytes;
        return value;
    }

    void clear()
    {
        std::scoped_lock lock(m_mutex);
        m_entries.clear();
        m_recency.clear();
        m_bytes = 0;
    }

    [[nodiscard]] qint64 maxBytes() const { return m_maxBytes; }
    [[nodiscard]] qint64 currentBytes() const
    {
        std::scoped_lock lock(m_mutex);
        return m_bytes;
    }
    [[nodiscard]] int count() const
    {
        std::scoped_lock lock(m_mutex);
        return int(m_entries.size());
    }

  private:
    struct Entry
    {
        std::shared_ptr<const Value> value;
        qint64 bytes = 0;
        std::list<QString>::iterator recency;
    };

    const qint64 m_maxBytes;
    mutable std::mutex m_mutex;
    QHash<QString, Entry> m_entries;
    std::list<QString> m_recency; // most lately used first
    qint64 m_bytes = 0;
};

} // namespace platform
