#include "platform/foundation/keyedarchive.h"

#include "platform/foundation/propertylist.h"

namespace platform {

bool KeyedArchive::archive(const QString& path, const QVariantMap& root)
{
    return PropertyList::writeFile(path, root);
}

std::optional<QVariantMap> KeyedArchive::unarchive(const QString& path)
{
    const auto value = PropertyList::readFile(path);
    if (!value || value->typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    return value->toMap();
}

} // namespace platform
