/*
 * Checks each request of the web view and blocks file: URLs outside the data folder, recording and
 * announcing what it refused; other schemes pass.
 */
#include "LocalFileGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

LocalFileGuard::LocalFileGuard(const QString& dataFolder, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent)
{
    setDataFolder(dataFolder);
}

void LocalFileGuard::setDataFolder(const QString& dataFolder)
{
    m_dataFolder = dataFolder.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(dataFolder).absoluteFilePath());
}

bool LocalFileGuard::isAllowed(const QUrl& url, const QString& dataFolder)
{
    if (!url.isLocalFile())
        return true;
    // Resolve ".." and links, so no spelling of a path leads out of the folder.
    const QString folder = QFileInfo(dataFolder).canonicalFilePath();
    QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(url.toLocalFile()); // not there: still decide by its spelling
    // The added slash keeps siblings out: for /d/feed, /d/feedback/a.xml does not match. A folder
    // that does not exist has an empty canonical path, so every local file is refused.
    return !folder.isEmpty() && path.startsWith(folder + QLatin1Char('/'));
}

void LocalFileGuard::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    if (isAllowed(info.requestUrl(), m_dataFolder))
        return;
    info.block(true);
    m_blocked.append(info.requestUrl().toString());
    emit requestBlocked(info.requestUrl());
}
