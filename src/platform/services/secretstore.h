#pragma once

#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace platform {

// A place for a secret that is safer than a file: the desktop's keyring where one runs. Writing
// and removing never wait; reading waits a bounded time, so it belongs where a screen loads.
class SecretStore
{
  public:
    using Written = std::function<void(bool stored)>;
    using Availability = std::function<void(bool takes)>;

    virtual ~SecretStore() = default;
    // The secret under `key`; nullopt when there is none or the store cannot say in time.
    [[nodiscard]] virtual std::optional<QString> read(const QString& key) = 0;
    // Reports whether the store took the secret (false: no store runs, or it refused).
    virtual void write(const QString& key, const QString& secret, Written done) = 0;
    virtual void remove(const QString& key) = 0;
    // Answers whether a secret written now would be kept: at once when the store knows, else
    // once it has asked its keyring (never waiting on the caller's thread).
    virtual void checkAvailable(Availability answer) = 0;

    // The store installed through SharedInstance<SecretStore>; none where the program installs
    // none (the tests and the stage driver), and the secrets then stay in their files.
    [[nodiscard]] static SecretStore* shared();
};

// The desktop's secret service, through QtKeychain.
class DesktopSecretStore : public SecretStore
{
  public:
    [[nodiscard]] std::optional<QString> read(const QString& key) override;
    void write(const QString& key, const QString& secret, Written done) override;
    void remove(const QString& key) override;
    void checkAvailable(Availability answer) override;

  private:
    // What the keyring said last: whether it takes secrets; unknown before it was asked. Shared
    // with the jobs, which may end after the store.
    std::shared_ptr<std::optional<bool>> m_available = std::make_shared<std::optional<bool>>();
};

// A store in memory for tests; `running` false plays a desktop with no secret service.
class FakeSecretStore : public SecretStore
{
  public:
    [[nodiscard]] std::optional<QString> read(const QString& key) override;
    void write(const QString& key, const QString& secret, Written done) override;
    void remove(const QString& key) override;
    void checkAvailable(Availability answer) override;

    bool running = true;
    QMap<QString, QString> secrets;
};

} // namespace platform
