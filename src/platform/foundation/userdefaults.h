#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <mutex>

namespace platform {

// Flags and tokens that outlive the process: one property-list file under Preferences. Every
// change is written through at once, so nothing set before a crash is lost.
class UserDefaults
{
  public:
    static UserDefaults& standard();
    // Forgets what was loaded, so that the next read loads the file under the current
    // Preferences folder (after --home changed it, and between tests).
    static void reset();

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
    // Writes the file; true when it was written.
    bool synchronize();

    [[nodiscard]] static QString filePath();

  private:
    void loadIfNeeded() const;

    mutable std::recursive_mutex m_mutex;
    mutable bool m_loaded = false;
    mutable QVariantMap m_values;
};

} // namespace platform
