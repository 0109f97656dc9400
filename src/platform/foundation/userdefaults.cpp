/*
 * Keeps all values in one map under a recursive lock, loaded from the property-list file on first
 * use. Writes go through a single background task. Each change replaces the one pending snapshot
 * and bumps a request count. The writer writes the latest snapshot outside its lock and records
 * the count it reached, which flush waits for. Destruction stops the writer after the pending
 * write, and any later synchronize writes directly.
 */
#include "platform/foundation/userdefaults.h"

#include "platform/foundation/log.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/propertylist.h"
#include "platform/foundation/sharedinstance.h"

namespace platform {

UserDefaults& UserDefaults::standard()
{
    return SharedInstance<UserDefaults>::orDefault();
}

UserDefaults::~UserDefaults()
{
    stopWriter();
}

QString UserDefaults::filePath()
{
    return Paths::preferencesPath();
}

void UserDefaults::loadIfNeeded() const
{
    if (m_loaded) {
        return;
    }
    // Set before reading, so a missing file or a root that is not a dictionary leaves an empty map
    // instead of a retry on every call.
    m_loaded = true;
    const auto value = PropertyList::readFile(filePath());
    if (value && value->typeId() == QMetaType::QVariantMap) {
        m_values = value->toMap();
    } else {
        m_values.clear();
    }
}

QVariant UserDefaults::object(const QString& key) const
{
    // The lock is recursive because setObject holds it while calling synchronize, which takes it
    // again.
    std::scoped_lock lock(m_mutex);
    loadIfNeeded();
    return m_values.value(key);
}

bool UserDefaults::contains(const QString& key) const
{
    std::scoped_lock lock(m_mutex);
    loadIfNeeded();
    return m_values.contains(key);
}

bool UserDefaults::boolForKey(const QString& key) const
{
    const QVariant v = object(key);
    // A string is true when it reads yes or true in any case, or parses as a nonzero integer:
    // "YES" and "2" give true, "no" and "0.5" give false.
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().toLower();
        return s == "yes" || s == "true" || s.toLongLong() != 0;
    }
    return v.toBool();
}

qint64 UserDefaults::integerForKey(const QString& key) const
{
    return object(key).toLongLong();
}

double UserDefaults::doubleForKey(const QString& key) const
{
    return object(key).toDouble();
}

QString UserDefaults::stringForKey(const QString& key) const
{
    const QVariant v = object(key);
    // Other types give an empty string rather than a conversion, so a stored 5 reads as empty
    // here.
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

void UserDefaults::setObject(const QString& key, const QVariant& value)
{
    std::scoped_lock lock(m_mutex);
    loadIfNeeded();
    // A null QVariant removes the key, which is how removeObject works.
    if (value.isNull()) {
        m_values.remove(key);
    } else {
        m_values.insert(key, value);
    }
    synchronize();
}

void UserDefaults::removeObject(const QString& key)
{
    setObject(key, QVariant());
}

bool UserDefaults::synchronize()
{
    std::scoped_lock lock(m_mutex);
    loadIfNeeded();
    std::scoped_lock writeLock(m_writeMutex);
    if (m_stopping) {
        // Past the end of the program's life: write here, there is no writer any more.
        m_lastWriteOk = PropertyList::writeFile(filePath(), m_values).has_value();
        return m_lastWriteOk;
    }
    // A QVariantMap is shared until changed, so the snapshot copies nothing now.
    m_pending = Snapshot{filePath(), m_values};
    // Several quick changes each overwrite the one pending snapshot, so a writer still busy with
    // an older one writes only the latest next.
    ++m_requested;
    if (!m_writerStarted) {
        m_writerStarted = true;
        // Started on the first change only, so a process that merely reads starts no writer.
        m_writer.start([this] { writerLoop(); });
    }
    m_writeChanged.notify_all();
    // This reports an earlier write, not the snapshot just handed over.
    return m_lastWriteOk;
}

bool UserDefaults::flush()
{
    std::unique_lock lock(m_writeMutex);
    // Waits for the request count as it is now, so later changes are not waited for. With no
    // writer ever started it returns at once.
    const std::uint64_t wanted = m_requested;
    m_writeChanged.wait(lock, [&] { return m_written >= wanted || !m_writerStarted; });
    return m_lastWriteOk;
}

void UserDefaults::writerLoop()
{
    std::unique_lock lock(m_writeMutex);
    for (;;) {
        m_writeChanged.wait(lock, [this] { return m_pending.has_value() || m_stopping; });
        // Returns only when stopping with nothing pending, so a snapshot handed over before the
        // stop is still written.
        if (!m_pending) {
            return;
        }
        const Snapshot snapshot = std::move(*m_pending);
        m_pending.reset();
        // Read under the lock as the snapshot is taken, so it is exactly the request this snapshot
        // carries.
        const std::uint64_t generation = m_requested;
        // Unlocked for the disk write, so synchronize and flush never wait on the disk itself.
        lock.unlock();
        const bool ok = PropertyList::writeFile(snapshot.path, snapshot.values).has_value();
        if (!ok) {
            logWarning(QStringLiteral("could not write the user defaults to %1").arg(snapshot.path));
        }
        lock.lock();
        m_lastWriteOk = ok;
        m_written = generation;
        m_writeChanged.notify_all();
    }
}

void UserDefaults::stopWriter()
{
    {
        std::scoped_lock lock(m_writeMutex);
        m_stopping = true;
        m_writeChanged.notify_all();
    }
    // The writer writes what is pending before it sees the stop.
    m_writer.wait();
    std::scoped_lock lock(m_writeMutex);
    // Cleared so that a flush from now on returns at once instead of waiting for a writer that is
    // gone.
    m_writerStarted = false;
}

} // namespace platform
