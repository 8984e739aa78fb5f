/*
 * Sorts each request the web engine makes into page, frame or resource and lets localFileAllowed
 * decide, given the data folder and the page file last set. A refused request is blocked, recorded
 * and signalled. setPage has to run before the navigation, or the new page is judged against the
 * previous one.
 */
#include "LocalFileGuard.h"

#include "ContentUrls.h"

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
    // With /srv as working directory, "data/../feeds" is kept as "/srv/feeds".
    m_dataFolder = dataFolder.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(dataFolder).absoluteFilePath());
}

void LocalFileGuard::setPage(const QUrl& page)
{
    // A web address or about:blank leaves no page file.
    m_pageFile = page.isLocalFile() ? page.toLocalFile() : QString();
}

void LocalFileGuard::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    LocalRequest request = LocalRequest::Resource;
    switch (info.resourceType()) {
    case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
        request = LocalRequest::Page;
        break;
    case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
    case QWebEngineUrlRequestInfo::ResourceTypeObject:
    case QWebEngineUrlRequestInfo::ResourceTypePluginResource:
        request = LocalRequest::Frame;
        break;
    default:
        break;
    }
    if (localFileAllowed(info.requestUrl(), request, m_dataFolder, m_pageFile))
        return;
    info.block(true);
    m_blocked.append(info.requestUrl().toString());
    emit requestBlocked(info.requestUrl());
}
