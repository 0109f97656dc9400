#include "recording/usercredentials.h"

#include "platform/foundation/atomicfile.h"
#include "platform/foundation/keyedarchive.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/propertylist.h"

namespace {
const QString kRootKey = QStringLiteral("kCredentialsKey");
const QString kUsername = QStringLiteral("kusername");
const QString kPassword = QStringLiteral("kpassword");
constexpr int kOwnerOnly = 0600;
} // namespace

QString UserCredentials::credentialsPath()
{
    return platform::Paths::documentsPath(QStringLiteral("kCredentialsFilename"));
}

UserCredentials UserCredentials::load()
{
    UserCredentials credentials;
    const auto root = platform::KeyedArchive::unarchive(credentialsPath());
    if (!root) {
        return credentials;
    }
    const QVariant stored = root->value(kRootKey);
    if (stored.typeId() != QMetaType::QVariantMap) {
        return credentials;
    }
    const QVariantMap fields = stored.toMap();
    // Only text counts; anything else in the file is as good as nothing.
    if (fields.value(kUsername).typeId() == QMetaType::QString) {
        credentials.m_username = fields.value(kUsername).toString();
    }
    if (fields.value(kPassword).typeId() == QMetaType::QString) {
        credentials.m_password = fields.value(kPassword).toString();
    }
    return credentials;
}

platform::Result<> UserCredentials::save() const
{
    const QVariantMap root{{kRootKey, QVariantMap{{kUsername, m_username}, {kPassword, m_password}}}};
    return platform::writeFileAtomically(credentialsPath(), platform::PropertyList::toXml(root), kOwnerOnly);
}
