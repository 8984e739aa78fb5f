#include "Downloader.h"

#include "DownloadProgress.h"
#include "SaveTextToFile.h"
#include "SyncReport.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {

// What the user sees of an address never includes a password written into it.
QString shownUrl(const QString& url)
{
    const QUrl parsed(url);
    return parsed.password().isEmpty() ? url : parsed.toString(QUrl::RemovePassword);
}

bool isHttpUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// HTTP/2 is off for our requests, so the status line is an HTTP/1.1 one.
QString statusLine(const QNetworkReply* reply)
{
    return QStringLiteral("HTTP/1.1 %1 %2")
        .arg(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt())
        .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
}

} // namespace

// The state of one GET; a redirect to another host with credentials on board ends it early, and
// the download goes on from there in a new request without them.
struct Downloader::Transfer
{
    QUrl url;
    QByteArray authorization; // "Basic ..." or empty
    int redirectsLeft = MaxRedirects;
    QDeadlineTimer deadline;

    QPointer<QNetworkReply> reply;
    QByteArray body;
    bool timedOut = false;
    bool tooLarge = false;
    bool progressBegun = false;
    QUrl continueWithoutCredentials; // set when a redirect left the host the credentials were for
};

Downloader::Downloader(SyncReport* report, QNetworkAccessManager* manager, QObject* parent)
    : QObject(parent)
    , m_report(report)
    , m_manager(manager ? manager : new QNetworkAccessManager(this))
{
}

bool Downloader::sendsCredentials(const QString& url, const QString& userName) const
{
    if (userName.isEmpty())
        return false;
    return m_portalAddress.isEmpty() || !url.contains(m_portalAddress);
}

void Downloader::reportError(const QString& text)
{
    if (m_report)
        m_report->ReportError(text);
}

void Downloader::applyProxy()
{
    const ProxySettings settings = m_proxySource ? m_proxySource() : ProxySettings{};
    if (!settings.enabled) {
        m_manager->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        return;
    }
    bool ok = false;
    const uint port = settings.port.trimmed().toUInt(&ok);
    QNetworkProxy proxy(QNetworkProxy::HttpProxy, settings.server, ok && port <= 0xFFFF ? quint16(port) : 0);
    if (!settings.user.isEmpty()) {
        proxy.setUser(settings.user);
        proxy.setPassword(settings.password);
    }
    m_manager->setProxy(proxy);
}

bool Downloader::fetch(Transfer& transfer, DownloadProgress* progress)
{
    QNetworkRequest request(transfer.url);
    request.setRawHeader("Accept", "text/html, */*");
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Mozilla/3.0 (compatible; Indy Library)"));
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setMaximumRedirectsAllowed(transfer.redirectsLeft);
    const bool withCredentials = !transfer.authorization.isEmpty();
    if (withCredentials) {
        // Credentials travel in this request only, so nothing is left in the manager's caches.
        // Qt would copy the header into every redirect, so each redirect is checked here.
        request.setRawHeader("Authorization", transfer.authorization);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    } else {
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    }

    const QPointer<Downloader> self(this);
    QNetworkReply* reply = m_manager->get(request);
    reply->setReadBufferSize(ReadBufferSize);
    transfer.reply = reply;
    QEventLoop loop;
    QTimer readTimer;
    readTimer.setSingleShot(true);
    readTimer.setInterval(m_readTimeoutMs);
    QTimer deadlineTimer;
    deadlineTimer.setSingleShot(true);
    deadlineTimer.setInterval(static_cast<int>(std::max<qint64>(0, transfer.deadline.remainingTime())));
    connect(&deadlineTimer, &QTimer::timeout, &loop, [&] {
        transfer.timedOut = true;
        reply->abort();
    });
    const qint64 maxBodySize = m_maxBodySize;
    QUrl current = transfer.url;

    connect(&readTimer, &QTimer::timeout, &loop, [&] {
        transfer.timedOut = true;
        reply->abort();
    });
    // The read time-out runs while the request waits for data; connecting keeps the system's time-out.
    connect(reply, &QNetworkReply::socketStartedConnecting, &loop, [&] { readTimer.stop(); });
    connect(reply, &QNetworkReply::requestSent, &loop, [&] { readTimer.start(); });
    connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] { readTimer.start(); });
    connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        readTimer.start();
        // Taken as it arrives, never more than the limit plus one piece of the read buffer.
        transfer.body += reply->read(std::max<qint64>(0, maxBodySize + 1 - transfer.body.size()));
        if (transfer.body.size() > maxBodySize) {
            transfer.tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 done, qint64 total) {
        readTimer.start();
        if (!progress)
            return;
        if (!transfer.progressBegun) {
            transfer.progressBegun = true;
            progress->progressBegin(total > 0 ? total : 0);
        }
        progress->progressAt(done);
    });
    connect(reply, &QNetworkReply::redirected, &loop, [&](const QUrl& next) {
        --transfer.redirectsLeft;
        if (!withCredentials)
            return; // the manager follows it under NoLessSafeRedirectPolicy
        const bool downgrade =
            current.scheme().toLower() == QLatin1String("https") && next.scheme().toLower() != QLatin1String("https");
        if (!isHttpUrl(next) || downgrade) {
            reply->abort();
        } else if (next.host().compare(current.host(), Qt::CaseInsensitive) != 0) {
            transfer.continueWithoutCredentials = next;
            reply->abort();
        } else {
            current = next;
            emit reply->redirectAllowed();
        }
    });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

    readTimer.start();
    deadlineTimer.start();
    if (!reply->isFinished())
        loop.exec();
    if (!self)
        return false; // destroyed while waiting: nothing of ours is left to touch
    readTimer.stop();
    deadlineTimer.stop();
    if (transfer.reply && !transfer.reply->isFinished())
        transfer.reply->abort(); // the application is quitting and ended every event loop
    return true;
}

int Downloader::DownloadDocument(const QString& url, const QString& fileName, DownloadProgress* progress,
                                 const QString& userName, const QString& password)
{
    if (m_busy)
        return -1;
    m_busy = true;
    const QString shown = shownUrl(url);
    if (progress)
        progress->setStatusText(QStringLiteral("Pobieranie dokumentu ") + shown);

    int result = -1;
    Transfer transfer;
    transfer.url = QUrl(url);
    transfer.deadline.setRemainingTime(m_deadlineMs);
    if (isHttpUrl(transfer.url)) {
        if (sendsCredentials(url, userName))
            transfer.authorization = "Basic " + (userName + QLatin1Char(':') + password).toUtf8().toBase64();
        applyProxy();
        if (!fetch(transfer, progress))
            return -1;
        // Only a request with credentials stops at a redirect, so this happens at most once.
        if (!transfer.continueWithoutCredentials.isEmpty()) {
            if (transfer.reply)
                transfer.reply->deleteLater();
            transfer.url = transfer.continueWithoutCredentials;
            transfer.continueWithoutCredentials.clear();
            transfer.authorization.clear();
            transfer.body.clear();
            if (!fetch(transfer, progress))
                return -1;
        }

        if (progress && transfer.progressBegun)
            progress->progressEnd();
        if (QNetworkReply* reply = transfer.reply) {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (transfer.timedOut) {
                reportError(QStringLiteral("Zbyt długi czas oczekiwania (") + shown + QLatin1Char(')'));
            } else if (transfer.tooLarge) {
                // refused quietly, like any other failure without a cause of its own
            } else if (status == 401) {
                reportError(QStringLiteral("Wymagana autoryzacja (") + statusLine(reply) + QLatin1Char(')'));
            } else if (status == 404) {
                reportError(QStringLiteral("Niepoprawny adres URL (") + shown + QLatin1Char(')'));
            } else if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
                transfer.body += reply->read(std::max<qint64>(0, m_maxBodySize + 1 - transfer.body.size()));
                if (transfer.body.size() <= m_maxBodySize && SaveTextToFile(fileName, transfer.body))
                    result = 0;
            }
            reply->deleteLater();
        }
    }

    if (progress)
        progress->setStatusText(QStringLiteral("Gotowe"));
    m_busy = false;
    return result;
}
