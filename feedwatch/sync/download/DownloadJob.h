#pragma once

#include "ProxySettings.h"
#include "SaveTextToFile.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <future>
#include <memory>

class DownloadProgress;
class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;

// One HTTP GET into a file, running while the caller goes on. The body goes to the file as it
// arrives, line breaks made CR LF on the way, through a QSaveFile that is committed only when the
// whole download worked: a failed or aborted job leaves the target as it was and no file behind.
// The job reports nothing itself: the line that tells the user why it failed is kept in
// errorLine(), so the caller writes it at the moment its run reaches this download.
// Jobs are made and started by Downloader (which holds the rules shared by all its downloads).
class DownloadJob : public QObject
{
    Q_OBJECT
public:
    // A server's ETag and Last-Modified of a body, sent back as If-None-Match and If-Modified-Since.
    struct Validators
    {
        QByteArray etag;
        QByteArray lastModified;

        bool isEmpty() const { return etag.isEmpty() && lastModified.isEmpty(); }
        bool operator==(const Validators&) const = default;
    };

    struct Options
    {
        int readTimeoutMs = 0;
        int deadlineMs = 0;
        qint64 maxBodySize = 0;
        qint64 readBufferSize = 0;
        int maxRedirects = 0;
        QByteArray authorization; // "Basic ..." or empty
        ProxySettings proxy;
        QByteArray userAgent;
        Validators conditional; // empty: an unconditional request
    };

    DownloadJob(QNetworkAccessManager* manager, const QString& url, const QString& fileName, Options options,
                QObject* parent = nullptr);
    ~DownloadJob() override;

    // Where progress goes from now on; what was shown so far is shown there again, so a download
    // taken up half way (or after it ended) looks the same as one followed from its start.
    void setProgress(DownloadProgress* progress);

    // Ends the job at once without a report line (result -1); the target stays as it was,
    // unless the whole body had come and its file was already being put in place.
    void abort();

    bool isStarted() const { return m_started; }
    bool isFinished() const { return m_finished; }
    // 0 when the file was written, or when a conditional request was answered 304; else -1.
    int result() const { return m_result; }
    // The server answered the conditional request with 304: nothing was written.
    bool notModified() const { return m_notModified; }
    const Validators& sentValidators() const { return m_options.conditional; }
    // What the answer that ended the job (a 200 or a 304) carried, for the next request.
    const Validators& receivedValidators() const { return m_receivedValidators; }
    // The moment (UTC) a 429 or 503 asked not to be asked before; invalid when none was named.
    QDateTime retryAfter() const { return m_retryAfter; }
    QString errorLine() const { return m_errorLine; }
    // The HTTP status of the answer that ended the job; 0 when none came.
    int httpStatus() const { return m_httpStatus; }
    qint64 bytesReceived() const { return m_received; } // body bytes taken from the network so far
    QString url() const { return m_shownUrl; }          // without a password written into it
    // Where the answer came from, redirects followed; the address asked for until one came.
    QUrl finalUrl() const { return m_finalUrl.isEmpty() ? m_url : m_finalUrl; }
    QString fileName() const { return m_fileName; }
    // How long the download has taken: from its start to its end, or to now while it runs.
    qint64 elapsedMs() const;

    // The host whose connections this download uses: the proxy when one is on.
    QString connectionKey() const;
    bool needsNetwork() const;

    // Sends the request. Called by Downloader when the host has a free connection.
    void start();
    // Fails the job without a request (an address that is no HTTP one).
    void failWithoutRequest();

signals:
    // Delivered from the event loop after the job ended (never from within start() or abort()).
    void finished();

private:
    void sendRequest();
    void restartReadTimer();
    void onReadyRead();
    void onDownloadProgress(qint64 done, qint64 total);
    // Sends the request for the answer's Location; false when that hop is not taken.
    bool followRedirect(QNetworkReply* reply);
    void onReplyFinished();
    bool takeBody(QNetworkReply* reply);
    bool writeOut(const QByteArray& bytes);
    void discardFile();
    void commitInBackground();
    void onCommitted(bool ok);
    void finish(int result, const QString& errorLine = {});
    // The report line of a download that the disk could not take (full, or not writable).
    QString fileNotWrittenLine() const;

    QPointer<QNetworkAccessManager> m_manager;
    QUrl m_url;
    QUrl m_current; // where the request now is, redirects followed
    QUrl m_finalUrl;
    QString m_shownUrl;
    QString m_fileName;
    Options m_options;
    int m_redirectsLeft = 0;

    QPointer<QNetworkReply> m_reply;
    QTimer m_readTimer;
    quint64 m_activity = 0; // signs of life from the server, counted for the read time-out
    QTimer m_deadlineTimer;
    QElapsedTimer m_clock;
    qint64 m_elapsedAtEnd = -1;

    std::unique_ptr<QSaveFile> m_file;
    // The file's flush, sync and rename run on a pool thread, off the thread that merges; the
    // file is not touched here until it ends, and the job does not go before it.
    std::future<void> m_commit;
    CrLfTextConverter m_converter;
    qint64 m_received = 0;
    bool m_timedOut = false;
    bool m_tooLarge = false;
    bool m_writeFailed = false;
    bool m_aborted = false;

    DownloadProgress* m_progress = nullptr;
    bool m_progressBegun = false;
    qint64 m_progressTotal = 0;
    qint64 m_progressDone = 0;

    bool m_started = false;
    bool m_finished = false;
    int m_result = -1;
    QString m_errorLine;
    int m_httpStatus = 0;
    bool m_notModified = false;
    Validators m_receivedValidators;
    QDateTime m_retryAfter;
};
