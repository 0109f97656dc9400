/*
 * Leaves reading and writing to the property-list code and adds only the check that what was read
 * is a dictionary.
 */
#include "platform/foundation/keyedarchive.h"

#include "platform/foundation/propertylist.h"

namespace platform {

Result<void> KeyedArchive::archive(const QString& path, const QVariantMap& root)
{
    return PropertyList::writeFile(path, root);
}

Result<QVariantMap> KeyedArchive::unarchive(const QString& path)
{
    const auto value = PropertyList::readFile(path);
    if (!value)
        return std::unexpected(value.error());
    // An array or a single value at the root is refused.
    if (value->typeId() != QMetaType::QVariantMap)
        return failure(QStringLiteral("%1 does not hold a dictionary").arg(path));
    return value->toMap();
}

} // namespace platform
