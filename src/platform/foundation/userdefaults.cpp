#include "platform/foundation/userdefaults.h"

#include "platform/foundation/log.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/propertylist.h"

namespace platform {

UserDefaults& UserDefaults::standard()
{
    static UserDefaults defaults;
    return defaults;
}

void UserDefaults::reset()
{
    UserDefaults& d = standard();
    std::scoped_lock lock(d.m_mutex);
    d.m_loaded = false;
    d.m_values.clear();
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
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

void UserDefaults::setObject(const QString& key, const QVariant& value)
{
    std::scoped_lock lock(m_mutex);
    loadIfNeeded();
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
    if (!PropertyList::writeFile(filePath(), m_values)) {
        logWarning(QStringLiteral("could not write the user defaults to %1").arg(filePath()));
        return false;
    }
    return true;
}

} // namespace platform
