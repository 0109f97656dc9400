#pragma once

#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;

namespace platform {

// One running copy per home: two copies on the same folders would both write the preferences,
// the share session and the caches. The first copy holds a lock file in the folder and listens
// on a local socket named after it; a later copy finds the lock taken and asks the first, over
// that socket, to come to the front. A lock left by a copy that crashed is taken over (its
// process is gone).
class SingleInstance : public QObject
{
    Q_OBJECT

  public:
    enum class Claim {
        // This copy is the only one: it holds the folder until it is destroyed.
        Owner,
        // Another copy holds the folder and was asked to come to the front.
        HandedOver,
        // Another copy holds the folder but did not answer (still starting, or stuck).
        Busy,
        // The lock file cannot be written (a read-only folder): the copy runs unguarded.
        Unguarded,
    };

    // `folder` is the folder both copies would write (it must exist).
    explicit SingleInstance(const QString& folder, QObject* parent = nullptr);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    Claim claim();
    // What the owner does when a later copy asks it to come to the front.
    void setActivationHandler(std::function<void()> handler) { m_onActivate = std::move(handler); }

    // The local socket's name for a folder: the same for every spelling of the folder's path.
    [[nodiscard]] static QString serverName(const QString& folder);
    // Whether this process holds `folder` (a SingleInstance of it claimed Owner and still lives),
    // whatever spelling of its path is given. Main thread only.
    [[nodiscard]] static bool holds(const QString& folder);

  private:
    void listen();

    QString m_folder;
    QLockFile m_lock;
    // The folder's one spelling while this copy holds it, else empty.
    QString m_held;
    QPointer<QLocalServer> m_server;
    std::function<void()> m_onActivate;
};

} // namespace platform
