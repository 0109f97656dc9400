#include "platform/ui/singleinstance.h"

#include "platform/foundation/log.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace platform {

namespace {
const QByteArray kActivate = QByteArrayLiteral("activate\n");
// How long a later copy waits to reach the first one, which may be busy starting up.
constexpr int kConnectMs = 3000;

// One spelling per folder.
QString canonicalFolder(const QString& folder)
{
    const QFileInfo info(folder);
    return info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
}

// The folders this process holds the lock of.
QStringList& heldFolders()
{
    static QStringList held;
    return held;
}
} // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent), m_folder(folder), m_lock(QDir(folder).filePath(QStringLiteral("instance.lock")))
{
    // A lock is stale only when the copy that wrote it is gone, however long it has been held.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    if (!m_held.isEmpty()) {
        heldFolders().removeOne(m_held);
    }
    if (m_server) {
        m_server->close();
    }
}

QString SingleInstance::serverName(const QString& folder)
{
    const QString path = canonicalFolder(folder);
    QString app = QCoreApplication::applicationName();
    if (app.isEmpty()) {
        app = QStringLiteral("app");
    }
    const QByteArray hash =
        QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return app + QLatin1Char('-') + QString::fromLatin1(hash);
}

bool SingleInstance::holds(const QString& folder)
{
    return heldFolders().contains(canonicalFolder(folder));
}

SingleInstance::Claim SingleInstance::claim()
{
    if (!m_held.isEmpty()) {
        return Claim::Owner;
    }
    if (m_lock.tryLock(0)) {
        m_held = canonicalFolder(m_folder);
        heldFolders().append(m_held);
        listen();
        return Claim::Owner;
    }
    if (m_lock.error() != QLockFile::LockFailedError) {
        logWarning(QStringLiteral("cannot lock %1: another copy of the program on it would not be noticed")
                       .arg(m_lock.fileName()));
        return Claim::Unguarded;
    }
    QLocalSocket socket;
    socket.connectToServer(serverName(m_folder));
    if (!socket.waitForConnected(kConnectMs)) {
        return Claim::Busy;
    }
    // The first copy reads the request when its event loop next runs; it need not answer.
    socket.write(kActivate);
    if (!socket.waitForBytesWritten(kConnectMs)) {
        return Claim::Busy;
    }
    socket.disconnectFromServer();
    return Claim::HandedOver;
}

void SingleInstance::listen()
{
    const QString name = serverName(m_folder);
    // The lock is ours, so a socket left under this name belongs to a copy that is gone.
    QLocalServer::removeServer(name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        logWarning(QStringLiteral("a later copy of the program cannot reach this one: %1")
                       .arg(m_server->errorString()));
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // A request is one short line; anything longer is not from a copy of this program.
                if (socket->bytesAvailable() > 64) {
                    socket->abort();
                    return;
                }
                if (!socket->canReadLine()) {
                    return;
                }
                if (socket->readLine() == kActivate && m_onActivate) {
                    m_onActivate();
                }
                socket->disconnectFromServer();
            });
        }
    });
}

} // namespace platform
