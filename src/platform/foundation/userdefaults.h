#pragma once

#include "platform/foundation/backgroundtasks.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace platform {

// Flags and tokens that outlive the process: one property-list file under Preferences. A change
// is handed to a writer thread at once and written atomically there, so nothing set before a
// crash is lost for long, and the GUI thread never waits for the disk; changes made while a
// write runs are written together after it. flush() waits for every change made so far.
class UserDefaults
{
  public:
    // Loads the file under the Preferences folder of its first read; a test installs a fresh one
    // to read its own home's.
    static UserDefaults& standard();

    UserDefaults() = default;
    // Writes what is pending.
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    [[nodiscard]] QVariant object(const QString& key) const;
    [[nodiscard]] bool contains(const QString& key) const;
    [[nodiscard]] bool boolForKey(const QString& key) const;
    [[nodiscard]] qint64 integerForKey(const QString& key) const;
    [[nodiscard]] double doubleForKey(const QString& key) const;
    [[nodiscard]] QString stringForKey(const QString& key) const;

    void setObject(const QString& key, const QVariant& value);
    void setBool(const QString& key, bool value) { setObject(key, value); }
    void setInteger(const QString& key, qint64 value) { setObject(key, value); }
    void setDouble(const QString& key, double value) { setObject(key, value); }
    void setString(const QString& key, const QString& value) { setObject(key, value); }
    void removeObject(const QString& key);
    // Hands the values to the writer; false when the last write that finished had failed.
    bool synchronize();
    // Waits until every change made so far is on disk (at the program's end, on a signal);
    // true when the last write succeeded.
    bool flush();

    [[nodiscard]] static QString filePath();

  private:
    struct Snapshot
    {
        QString path;
        QVariantMap values;
    };

    void loadIfNeeded() const;
    void writerLoop();
    void stopWriter();

    mutable std::recursive_mutex m_mutex;
    mutable bool m_loaded = false;
    mutable QVariantMap m_values;

    // The writer's side, under its own lock so that a write in progress never blocks a reader.
    std::mutex m_writeMutex;
    std::condition_variable m_writeChanged;
    std::optional<Snapshot> m_pending;
    std::uint64_t m_requested = 0;
    std::uint64_t m_written = 0;
    bool m_lastWriteOk = true;
    bool m_stopping = false;
    // The writer runs from the first change until the end, alone on a thread of its own.
    bool m_writerStarted = false;
    BackgroundTasks m_writer{1};
};

} // namespace platform
