// Where the video service's password is kept: in the keyring where one takes it, in the private
// file where none runs; logging out clears both.

#include "platform/foundation/paths.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/services/secretstore.h"
#include "recording/sharemainview.h"
#include "recording/usercredentials.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kSecretKey = QStringLiteral("video-service-password");

class UserCredentialsTest : public ::testing::Test
{
  protected:
    // A home of the test's own: tests that run side by side in other processes write the same
    // file in a shared one.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        platform::Paths::setHome(home.path());
    }

    static QByteArray fileBytes()
    {
        QFile f(UserCredentials::credentialsPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static platform::Result<> save(const QString& user, const QString& password)
    {
        UserCredentials c;
        c.setUsername(user);
        c.setPassword(password);
        return c.save();
    }

    QTemporaryDir home;
    platform::FakeSecretStore store;
};

} // namespace

TEST_F(UserCredentialsTest, AKeyringThatTakesThePasswordKeepsItOutOfTheFile)
{
    platform::ScopedShared<platform::SecretStore> scope(store);
    ASSERT_TRUE(save("bob", "s3cret-pw"));
    EXPECT_EQ(store.secrets.value(kSecretKey), "s3cret-pw");
    EXPECT_TRUE(fileBytes().contains("bob"));
    EXPECT_FALSE(fileBytes().contains("s3cret-pw"));
    const UserCredentials loaded = UserCredentials::load();
    EXPECT_EQ(loaded.username(), "bob");
    EXPECT_EQ(loaded.password(), "s3cret-pw");
}

TEST_F(UserCredentialsTest, WithoutAKeyringThePasswordStaysInThePrivateFile)
{
    // No store at all (the tests, the stage driver), and a desktop whose secret service is not
    // running or refuses.
    for (const bool installed : {false, true}) {
        SCOPED_TRACE(installed ? "a store that does not run" : "no store");
        store.running = false;
        std::optional<platform::ScopedShared<platform::SecretStore>> scope;
        if (installed) {
            scope.emplace(store);
        }
        ASSERT_TRUE(save("bob", "s3cret-pw"));
        EXPECT_TRUE(fileBytes().contains("s3cret-pw"));
        const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
        EXPECT_FALSE(QFile::permissions(UserCredentials::credentialsPath()) & others);
        EXPECT_TRUE(store.secrets.isEmpty());
        const UserCredentials loaded = UserCredentials::load();
        EXPECT_EQ(loaded.username(), "bob");
        EXPECT_EQ(loaded.password(), "s3cret-pw");
    }
}

TEST_F(UserCredentialsTest, LoggingOutClearsTheFileAndTheKeyring)
{
    platform::ScopedShared<platform::SecretStore> scope(store);
    store.secrets.insert("another program's", "kept");
    ASSERT_TRUE(save("bob", "s3cret-pw"));
    ShareMainView::logoutFromAllSites();
    EXPECT_FALSE(QFile::exists(UserCredentials::credentialsPath()));
    EXPECT_FALSE(store.secrets.contains(kSecretKey));
    EXPECT_EQ(store.secrets.value("another program's"), "kept");
    EXPECT_TRUE(UserCredentials::load().password().isEmpty());

    // A password the file took while the keyring was away goes too.
    store.running = false;
    ASSERT_TRUE(save("bob", "s3cret-pw"));
    store.running = true;
    ShareMainView::logoutFromAllSites();
    EXPECT_FALSE(QFile::exists(UserCredentials::credentialsPath()));
    EXPECT_TRUE(UserCredentials::load().password().isEmpty());
}
