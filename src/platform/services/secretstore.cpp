/*
 * Keeps secrets in the desktop keyring through QtKeychain jobs under one service name, or in a map
 * for tests. read is the only call that waits: it runs a local event loop until its job finishes
 * or kReadWaitMs passes. write and checkAvailable answer through callbacks and record what the
 * keyring said in m_available, a shared optional that later checkAvailable calls answer from at
 * once.
 */
#include "platform/services/secretstore.h"

#include "platform/foundation/log.h"
#include "platform/foundation/sharedinstance.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace platform {

namespace {
const QString kService = QStringLiteral("vellumcast");
// Asked for to learn whether a keyring answers at all: it is never written.
const QString kProbeKey = QStringLiteral("keyring-probe");
// A keyring that answers at all answers within milliseconds; one that is locked may ask for its
// password, and the screen waiting on it must not hang for that.
constexpr int kReadWaitMs = 3000;
} // namespace

SecretStore* SecretStore::shared()
{
    // May be null; callers check before use.
    return SharedInstance<SecretStore>::get();
}

std::optional<QString> DesktopSecretStore::read(const QString& key)
{
    auto* job = new QKeychain::ReadPasswordJob(kService);
    // Auto-deleted jobs free themselves after finishing; none is deleted here.
    job->setAutoDelete(true);
    job->setKey(key);
    std::optional<QString> secret;
    QEventLoop loop;
    // The loop is the connection's context: once read returns and the loop is destroyed, a job
    // that finishes late no longer touches secret or loop.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&secret, &loop](QKeychain::Job* done) {
        if (done->error() == QKeychain::NoError) {
            secret = static_cast<QKeychain::ReadPasswordJob*>(done)->textData();
        } else if (done->error() != QKeychain::EntryNotFound) {
            logInfo(QStringLiteral("the keyring could not be read: %1").arg(done->errorString()));
        }
        loop.quit();
    });
    // Whichever comes first, the job or this timer, quits the loop; after a time-out secret stays
    // nullopt.
    QTimer::singleShot(kReadWaitMs, &loop, &QEventLoop::quit);
    job->start();
    // Clicks and keys stay queued during the wait, while timers and the job's signals still run.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return secret;
}

void DesktopSecretStore::write(const QString& key, const QString& secret, Written done)
{
    auto* job = new QKeychain::WritePasswordJob(kService);
    job->setAutoDelete(true);
    job->setKey(key);
    job->setTextData(secret);
    QObject::connect(
        job, &QKeychain::Job::finished,
        [known = m_available, done = std::move(done)](QKeychain::Job* finished) {
            const bool stored = finished->error() == QKeychain::NoError;
            *known = stored;
            if (!stored) {
                logInfo(
                    QStringLiteral("the keyring did not take the secret: %1").arg(finished->errorString()));
            }
            if (done) {
                done(stored);
            }
        });
    job->start();
}

void DesktopSecretStore::remove(const QString& key)
{
    auto* job = new QKeychain::DeletePasswordJob(kService);
    job->setAutoDelete(true);
    job->setKey(key);
    job->start();
}

void DesktopSecretStore::checkAvailable(Availability answer)
{
    // Answers at once from an earlier probe or write.
    if (*m_available) {
        answer(**m_available);
        return;
    }
    auto* job = new QKeychain::ReadPasswordJob(kService);
    job->setAutoDelete(true);
    job->setKey(kProbeKey);
    QObject::connect(job, &QKeychain::Job::finished,
                     [known = m_available, answer = std::move(answer)](QKeychain::Job* done) {
                         // A keyring that runs knows whether it holds the key; anything else means there is
                         // none to take a secret.
                         const bool available =
                             done->error() == QKeychain::NoError || done->error() == QKeychain::EntryNotFound;
                         if (!available) {
                             logInfo(QStringLiteral("no keyring takes secrets: %1").arg(done->errorString()));
                         }
                         *known = available;
                         answer(available);
                     });
    job->start();
}

std::optional<QString> FakeSecretStore::read(const QString& key)
{
    if (!running || !secrets.contains(key)) {
        return std::nullopt;
    }
    return secrets.value(key);
}

void FakeSecretStore::write(const QString& key, const QString& secret, Written done)
{
    if (running) {
        secrets.insert(key, secret);
    }
    if (done) {
        // done hears false when the fake plays a desktop without a store, and nothing is kept
        // then.
        done(running);
    }
}

void FakeSecretStore::remove(const QString& key)
{
    secrets.remove(key);
}

void FakeSecretStore::checkAvailable(Availability answer)
{
    answer(running);
}

} // namespace platform
