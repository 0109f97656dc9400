/*
 * Keeps the video service's user name and password in an owner-only property list file, or, where
 * a shared secret store exists, keeps the password in that store instead. load() reads the file
 * and asks the store for the password only when the file lacks one. save() rewrites the file
 * without the password and hands the password to the store, rewriting the file with it only if the
 * store refuses. forget() clears both places.
 */
#include "recording/usercredentials.h"

#include "platform/foundation/atomicfile.h"
#include "platform/foundation/keyedarchive.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/log.h"
#include "platform/foundation/propertylist.h"
#include "platform/services/secretstore.h"

#include <QFile>

namespace {
const QString kRootKey = QStringLiteral("kCredentialsKey");
const QString kUsername = QStringLiteral("kusername");
const QString kPassword = QStringLiteral("kpassword");
// Octal permission bits: read and write for the owner, nothing for anyone else.
constexpr int kOwnerOnly = 0600;
const QString kPasswordSecret = QStringLiteral("video-service-password");

platform::Result<> writeFile(const QString& path, const QString& username, const QString& password)
{
    // The fields sit one level down, in a map under the root key, the same shape load() looks for.
    const QVariantMap root{{kRootKey, QVariantMap{{kUsername, username}, {kPassword, password}}}};
    return platform::writeFileAtomically(path, platform::PropertyList::toXml(root), kOwnerOnly);
}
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
    // A root entry that is not a map gives empty credentials, the same as a missing or unreadable
    // file, rather than an error.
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
    platform::SecretStore* store = platform::SecretStore::shared();
    // The store is asked only when the file names a user but has no password, which is what save()
    // leaves behind when a store exists.
    if (store && credentials.m_password.isEmpty() && !credentials.m_username.isEmpty()) {
        credentials.m_password = store->read(kPasswordSecret).value_or(QString());
    }
    return credentials;
}

platform::Result<> UserCredentials::save() const
{
    platform::SecretStore* store = platform::SecretStore::shared();
    if (!store) {
        return writeFile(credentialsPath(), m_username, m_password);
    }
    // The password reaches the file only once the keyring has turned it down, so that a keyring
    // that takes it never leaves a copy on disk.
    auto written = writeFile(credentialsPath(), m_username, QString());
    store->write(
        kPasswordSecret, m_password,
        [path = credentialsPath(), username = m_username, password = m_password](bool stored) {
            if (stored) {
                return;
            }
            if (auto kept = writeFile(path, username, password); !kept) {
                platform::logWarning(
                    QStringLiteral("the credentials could not be stored: %1").arg(kept.errorMessage()));
            }
        });
    return written;
}

void UserCredentials::forget()
{
    QFile::remove(credentialsPath());
    if (platform::SecretStore* store = platform::SecretStore::shared()) {
        store->remove(kPasswordSecret);
    }
}

void UserCredentials::checkPasswordKeptInFile(std::function<void(bool inFile)> answer)
{
    platform::SecretStore* store = platform::SecretStore::shared();
    if (!store) {
        answer(true);
        return;
    }
    // The answer is inverted: an available store means the password stays out of the file.
    store->checkAvailable([answer = std::move(answer)](bool available) { answer(!available); });
}
