#pragma once

#include "DownloadJob.h"
#include "ProxySettings.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class DownloadProgress;
class QNetworkAccessManager;
class SyncReport;

// The downloads of a run: each one a DownloadJob on a connection of its own, all with the one
// manager's cookie jar; credentials live only in the request that carries them. Jobs may run side
// by side, at most MaxConnectionsPerHost of them to one host. DownloadDocument is one download
// waited for in a local event loop, so the window stays responsive; two of those never overlap.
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
    // What the reply may hold of a body before we take it: the connection is not read beyond it.
    static constexpr qint64 ReadBufferSize = 512 * 1024;
    // Six connections per host is what the browsers open, so servers already expect that many
    // from one client and no more. The jobs beyond it wait here, their read time-out not yet
    // running, until a connection to the host is free.
    static constexpr int MaxConnectionsPerHost = 6;

    // Without a manager of the caller's, the downloader makes its own.
    explicit Downloader(SyncReport* report, QNetworkAccessManager* manager = nullptr, QObject* parent = nullptr);

    // Returns 0 when the body was written to fileName, -1 on any failure (fileName untouched).
    // A call made while another download runs returns -1 at once and reports nothing.
    int DownloadDocument(const QString& url, const QString& fileName, DownloadProgress* progress,
                         const QString& userName, const QString& password);

    // Starts a download with the settings as they are now (the proxy is asked here). The job runs
    // when its host has a connection free; its failure line is left to the caller to report.
    // With validators, the request is a conditional one (a 304 ends it without a file).
    std::unique_ptr<DownloadJob> startDownload(const QString& url, const QString& fileName, const QString& userName,
                                               const QString& password,
                                               const DownloadJob::Validators& conditional = {});

    // Ends the DownloadDocument under way, as a failure without a report line.
    void abortDocument();
    // The HTTP status that ended the last DownloadDocument; 0 when no answer came.
    int lastDocumentStatus() const { return m_lastDocumentStatus; }
    // Where the last DownloadDocument ended, its redirects followed; empty when it never started.
    QUrl lastDocumentUrl() const { return m_lastDocumentUrl; }

    bool isBusy() const { return m_busy; }
    QNetworkAccessManager* manager() const { return m_manager; }
    SyncReport* report() const { return m_report; }

    // No credentials are sent to a URL that contains this text; empty matches nothing.
    void setPortalAddress(const QString& address) { m_portalAddress = address; }
    QString portalAddress() const { return m_portalAddress; }

    // Asked at every download, so a change in the settings applies to the next one.
    void setProxySource(std::function<ProxySettings()> source) { m_proxySource = std::move(source); }

    // The name the client sends: "Feedwatch/<version> (Newsling; +<program page>)".
    static QString defaultUserAgent();
    // seUserAgent of the settings file at configPath, or the default when it is empty, missing
    // or holds a character no header may carry.
    static QString userAgentSetting(const QString& configPath);
    // Empty text (or text no header may carry) gives the default.
    void setUserAgent(const QString& userAgent);
    QString userAgent() const { return m_userAgent; }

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
    bool sendsCredentials(const QString& url, const QString& userName) const;
    void reportError(const QString& text);
    void schedule();
    void release(const QObject* job);

    QList<QPointer<DownloadJob>> m_waiting;
    QHash<const QObject*, QString> m_running; // job -> its connection key

    SyncReport* m_report;
    QNetworkAccessManager* m_manager;
    QString m_portalAddress;
    std::function<ProxySettings()> m_proxySource;
    QString m_userAgent = defaultUserAgent();
    int m_readTimeoutMs = DefaultReadTimeoutMs;
    int m_deadlineMs = DefaultDeadlineMs;
    qint64 m_maxBodySize = DefaultMaxBodySize;
    bool m_busy = false;
    QPointer<DownloadJob> m_document;
    int m_lastDocumentStatus = 0;
    QUrl m_lastDocumentUrl;
};
