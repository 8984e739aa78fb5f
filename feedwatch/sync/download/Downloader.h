#pragma once

#include "ProxySettings.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class DownloadProgress;
class QNetworkAccessManager;
class SyncReport;

// DownloadDocument: one HTTP GET into a file, waiting in a local event loop so the window stays
// responsive. One manager serves every download of the run and keeps its cookies; credentials
// live only in the request that carries them. Downloads never overlap.
class Downloader : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultReadTimeoutMs = 6000;
    static constexpr int MaxRedirects = 15;
    static constexpr qint64 DefaultMaxBodySize = 64 * 1024 * 1024;
    // A whole download, redirects included, may take this long: a server that trickles its body
    // never trips the read time-out, and would hold the channel (and the run) without end. Two
    // minutes let a body of the full size limit arrive at half a megabyte a second, and come
    // after the long-response warning (one minute).
    static constexpr int DefaultDeadlineMs = 120000;
    // What Qt may hold of a body before we take it: the network stops reading beyond it.
    static constexpr qint64 ReadBufferSize = 512 * 1024;

    // Without a manager of the caller's, the downloader makes its own.
    explicit Downloader(SyncReport* report, QNetworkAccessManager* manager = nullptr, QObject* parent = nullptr);

    // Returns 0 when the body was written to fileName, -1 on any failure (fileName untouched).
    // A call made while another download runs returns -1 at once and reports nothing.
    int DownloadDocument(const QString& url, const QString& fileName, DownloadProgress* progress,
                         const QString& userName, const QString& password);

    bool isBusy() const { return m_busy; }
    QNetworkAccessManager* manager() const { return m_manager; }

    // No credentials are sent to a URL that contains this text; empty matches nothing.
    void setPortalAddress(const QString& address) { m_portalAddress = address; }
    QString portalAddress() const { return m_portalAddress; }

    // Asked at every download, so a change in the settings applies to the next one.
    void setProxySource(std::function<ProxySettings()> source) { m_proxySource = std::move(source); }

    // Longest wait for incoming data before the download fails.
    void setReadTimeout(int ms) { m_readTimeoutMs = ms; }
    int readTimeout() const { return m_readTimeoutMs; }

    // Longest time for a whole download.
    void setDeadline(int ms) { m_deadlineMs = ms; }
    int deadline() const { return m_deadlineMs; }

    // A larger body fails the download.
    void setMaxBodySize(qint64 bytes) { m_maxBodySize = bytes; }
    qint64 maxBodySize() const { return m_maxBodySize; }

private:
    struct Transfer;

    bool sendsCredentials(const QString& url, const QString& userName) const;
    void applyProxy();
    void reportError(const QString& text);
    // One GET, waited for in a local event loop; false when this object was destroyed meanwhile.
    bool fetch(Transfer& transfer, DownloadProgress* progress);

    SyncReport* m_report;
    QNetworkAccessManager* m_manager;
    QString m_portalAddress;
    std::function<ProxySettings()> m_proxySource;
    int m_readTimeoutMs = DefaultReadTimeoutMs;
    int m_deadlineMs = DefaultDeadlineMs;
    qint64 m_maxBodySize = DefaultMaxBodySize;
    bool m_busy = false;
};
