/*
 * Lets a lock file decide which start is first and a local socket carry the later starts' call,
 * both named by one key. A start calls claim() and, if refused, notifyFirst(). The connection
 * itself is the message: no data is sent.
 */
#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>

SingleInstance::SingleInstance(const QString& programPath, QObject* parent)
    : QObject(parent)
    , m_key(keyFor(programPath))
{
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            socket->deleteLater();
            emit anotherStartRequested();
        }
    });
}

SingleInstance::~SingleInstance() = default;

// Symbolic links are resolved, so a link and its target share a key. A missing file has no
// canonical path and is hashed as given.
QString SingleInstance::keyFor(const QString& programPath)
{
    const QString canonical = QFileInfo(programPath).canonicalFilePath();
    const QByteArray hash =
        QCryptographicHash::hash((canonical.isEmpty() ? programPath : canonical).toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("newsling-") + QString::fromLatin1(hash.toHex().left(24));
}

bool SingleInstance::claim()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    m_lock = std::make_unique<QLockFile>(folder + QLatin1Char('/') + m_key + QStringLiteral(".lock"));
    // Zero keeps a long-held lock from expiring by age.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0))
        return false;
    // A socket left by a crashed instance would stop listen().
    QLocalServer::removeServer(m_key);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.listen(m_key);
    return true;
}

void SingleInstance::notifyFirst() const
{
    QLocalSocket socket;
    socket.connectToServer(m_key);
    if (socket.waitForConnected(2000))
        socket.disconnectFromServer();
}
