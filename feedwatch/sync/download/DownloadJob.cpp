#include "DownloadJob.h"

#include "DownloadProgress.h"
#include "HttpReply.h"
#include "RetryAfter.h"
#include "SaveFileCommit.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QThreadPool>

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

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Scheme, host and port, the port a scheme's own when none is written.
bool sameOrigin(const QUrl& a, const QUrl& b)
{
    const auto defaultPort = [](const QUrl& url) { return url.scheme().toLower() == QLatin1String("https") ? 443 : 80; };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

int statusOf(const QNetworkReply* reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// HTTP/2 is off for our requests, so the status line is an HTTP/1.1 one.
QString statusLine(const QNetworkReply* reply)
{
    return QStringLiteral("HTTP/1.1 %1 %2")
        .arg(statusOf(reply))
        .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
}

// The validators an answer carries; a 304 may leave out what has not changed.
DownloadJob::Validators validatorsOf(const QNetworkReply* reply, const DownloadJob::Validators& kept)
{
    DownloadJob::Validators validators;
    validators.etag = reply->hasRawHeader("ETag") ? reply->rawHeader("ETag").trimmed() : kept.etag;
    validators.lastModified =
        reply->hasRawHeader("Last-Modified") ? reply->rawHeader("Last-Modified").trimmed() : kept.lastModified;
    return validators;
}

} // namespace

DownloadJob::DownloadJob(QNetworkAccessManager* manager, const QString& url, const QString& fileName, Options options,
                         QObject* parent)
    : QObject(parent)
    , m_manager(manager)
    , m_url(url)
    , m_current(m_url)
    , m_shownUrl(shownUrl(url))
    , m_fileName(fileName)
    , m_options(std::move(options))
    , m_redirectsLeft(m_options.maxRedirects)
{
    // A user name written into the address is the address's own credentials, for its origin.
    if (m_options.authorization.isEmpty() && !m_url.userName().isEmpty())
        m_options.authorization =
            "Basic " + (m_url.userName() + QLatin1Char(':') + m_url.password()).toUtf8().toBase64();
    m_current = m_url.adjusted(QUrl::RemoveUserInfo);
    m_readTimer.setSingleShot(true);
    m_readTimer.setInterval(m_options.readTimeoutMs);
    m_deadlineTimer.setSingleShot(true);
    const auto timedOut = [this] {
        m_timedOut = true;
        if (m_reply)
            m_reply->abort();
    };
    connect(&m_deadlineTimer, &QTimer::timeout, this, timedOut);
    connect(&m_readTimer, &QTimer::timeout, this, [this, timedOut] {
        // While the thread was busy (a merge), data may have come and wait in the queue behind
        // this timer: the decision is taken after what was queued before it.
        const quint64 seen = m_activity;
        QMetaObject::invokeMethod(
            this,
            [this, seen, timedOut] {
                if (!m_finished && m_activity == seen && !m_readTimer.isActive())
                    timedOut();
            },
            Qt::QueuedConnection);
    });
}

DownloadJob::~DownloadJob()
{
    if (m_commit.valid())
        m_commit.wait();
    if (QNetworkReply* reply = m_reply) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    // m_file goes without a commit: QSaveFile removes its temporary file.
}

bool DownloadJob::needsNetwork() const
{
    return isHttpUrl(m_url);
}

QString DownloadJob::connectionKey() const
{
    if (m_options.proxy.enabled)
        return QStringLiteral("proxy %1:%2").arg(m_options.proxy.server.toLower(), m_options.proxy.port.trimmed());
    return m_url.host().toLower();
}

qint64 DownloadJob::elapsedMs() const
{
    if (!m_started)
        return 0;
    return m_elapsedAtEnd >= 0 ? m_elapsedAtEnd : m_clock.elapsed();
}

void DownloadJob::setProgress(DownloadProgress* progress)
{
    m_progress = progress;
    if (!m_progress)
        return;
    m_progress->setStatusText(QStringLiteral("Pobieranie dokumentu ") + m_shownUrl);
    if (m_progressBegun) {
        m_progress->progressBegin(m_progressTotal);
        m_progress->progressAt(m_progressDone);
    }
    if (m_finished) {
        if (m_progressBegun)
            m_progress->progressEnd();
        m_progress->setStatusText(QStringLiteral("Gotowe"));
    }
}

void DownloadJob::start()
{
    if (m_started || m_finished)
        return;
    m_started = true;
    m_clock.start();
    m_deadlineTimer.start(m_options.deadlineMs);
    sendRequest();
}

void DownloadJob::failWithoutRequest()
{
    if (!m_finished)
        finish(-1);
}

void DownloadJob::abort()
{
    if (m_finished)
        return;
    m_aborted = true;
    if (QNetworkReply* reply = m_reply) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
        m_reply = nullptr;
    }
    finish(-1);
}

void DownloadJob::sendRequest()
{
    if (!m_manager) {
        finish(-1);
        return;
    }
    // Feed types first: a server that chooses by Accept would otherwise send its HTML page.
    HttpReply::Headers headers{{"Accept", "application/rss+xml, application/rdf+xml, application/atom+xml, "
                                          "application/xml;q=0.9, text/xml;q=0.9, */*;q=0.8"},
                               {"User-Agent", m_options.userAgent}};
    if (!m_options.conditional.etag.isEmpty())
        headers.append({"If-None-Match", m_options.conditional.etag});
    if (!m_options.conditional.lastModified.isEmpty())
        headers.append({"If-Modified-Since", m_options.conditional.lastModified});
    // Credentials travel in this request only. Redirects are followed here, one request each, so
    // every hop is checked before it is asked for.
    if (!m_options.authorization.isEmpty())
        headers.append({"Authorization", m_options.authorization});

    // The manager lends its cookie jar; the reply reads its own connection (see HttpReply).
    auto* reply = new HttpReply(m_current, headers, m_options.proxy, m_manager->cookieJar(), this);
    reply->setReadBufferSize(m_options.readBufferSize);
    m_reply = reply;
    // The read time-out runs while the request waits for data; connecting keeps the system's time-out.
    connect(reply, &QNetworkReply::socketStartedConnecting, this, [this] {
        ++m_activity;
        m_readTimer.stop();
    });
    connect(reply, &QNetworkReply::requestSent, this, [this] { restartReadTimer(); });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] { restartReadTimer(); });
    connect(reply, &QNetworkReply::readyRead, this, &DownloadJob::onReadyRead);
    connect(reply, &QNetworkReply::downloadProgress, this, &DownloadJob::onDownloadProgress);
    connect(reply, &QNetworkReply::finished, this, &DownloadJob::onReplyFinished);
    m_readTimer.start();
    reply->start();
}

void DownloadJob::restartReadTimer()
{
    ++m_activity;
    m_readTimer.start();
}

void DownloadJob::onReadyRead()
{
    restartReadTimer();
    if (QNetworkReply* reply = m_reply; reply && !takeBody(reply))
        reply->abort(); // too large, or the file cannot take it
}

bool DownloadJob::takeBody(QNetworkReply* reply)
{
    // Taken as it arrives, never more than the limit plus one piece of the read buffer. Asking
    // for no more than is there: read() sets aside the whole size asked for first.
    const qint64 wanted = std::min(reply->bytesAvailable(), m_options.maxBodySize + 1 - m_received);
    const QByteArray piece = reply->read(std::max<qint64>(0, wanted));
    m_received += piece.size();
    if (m_received > m_options.maxBodySize) {
        m_tooLarge = true;
        return false;
    }
    const int status = statusOf(reply);
    if (piece.isEmpty() || status < 200 || status >= 300)
        return true; // an error page is counted against the limit, never written
    return writeOut(m_converter.feed(piece));
}

bool DownloadJob::writeOut(const QByteArray& bytes)
{
    if (m_writeFailed)
        return false;
    if (!m_file) {
        m_file = std::make_unique<QSaveFile>(m_fileName);
        if (!m_file->open(QIODevice::WriteOnly)) {
            m_writeFailed = true;
            return false;
        }
    }
    if (!bytes.isEmpty() && m_file->write(bytes) != bytes.size()) {
        m_writeFailed = true;
        return false;
    }
    return true;
}

void DownloadJob::discardFile()
{
    if (!m_file || m_commit.valid())
        return; // a commit under way owns the file until it ends
    m_file->cancelWriting();
    m_file->commit(); // removes the temporary file, leaves the old one
    m_file.reset();
}

void DownloadJob::onDownloadProgress(qint64 done, qint64 total)
{
    restartReadTimer();
    if (!m_progressBegun) {
        m_progressBegun = true;
        m_progressTotal = total > 0 ? total : 0;
        if (m_progress)
            m_progress->progressBegin(m_progressTotal);
    }
    m_progressDone = done;
    if (m_progress)
        m_progress->progressAt(done);
}

bool DownloadJob::followRedirect(QNetworkReply* reply)
{
    const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    const QUrl next = m_current.resolved(location);
    const bool downgrade =
        m_current.scheme().toLower() == QLatin1String("https") && next.scheme().toLower() != QLatin1String("https");
    if (m_redirectsLeft <= 0 || !isHttpUrl(next) || downgrade)
        return false;
    --m_redirectsLeft;
    // Credentials go only to the origin they were given for: once left, they stay behind.
    if (!sameOrigin(next, m_url))
        m_options.authorization.clear();
    m_current = next;
    reply->disconnect(this);
    reply->deleteLater();
    m_reply = nullptr;
    m_received = 0;
    m_converter = CrLfTextConverter();
    discardFile();
    // Out of the reply's own signal: the reply is still inside it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_finished)
                return;
            if (m_timedOut) // the deadline passed in between
                finish(-1, QStringLiteral("Zbyt długi czas oczekiwania (") + m_shownUrl + QLatin1Char(')'));
            else
                sendRequest();
        },
        Qt::QueuedConnection);
    return true;
}

void DownloadJob::onReplyFinished()
{
    QNetworkReply* reply = m_reply;
    if (!reply || m_finished)
        return;
    m_readTimer.stop();
    m_finalUrl = reply->url();

    const int status = statusOf(reply);
    // The next hop goes on the same deadline; one refused ends the download without a line.
    if (isRedirect(status) && !m_timedOut && !m_tooLarge && reply->hasRawHeader("Location") && followRedirect(reply))
        return;
    m_httpStatus = status;
    int result = -1;
    QString line;
    if (m_timedOut) {
        line = QStringLiteral("Zbyt długi czas oczekiwania (") + m_shownUrl + QLatin1Char(')');
    } else if (m_tooLarge) {
        // refused quietly, like any other failure without a cause of its own
    } else if (m_writeFailed) {
        line = fileNotWrittenLine();
    } else if (status == 401) {
        line = QStringLiteral("Wymagana autoryzacja (") + statusLine(reply) + QLatin1Char(')');
    } else if (status == 404) {
        line = QStringLiteral("Niepoprawny adres URL (") + m_shownUrl + QLatin1Char(')');
    } else if (status == 429 || status == 503) {
        m_retryAfter = retryafter::notBefore(reply->rawHeader("Retry-After"), reply->rawHeader("Date"),
                                             QDateTime::currentDateTimeUtc());
        if (m_retryAfter.isValid()) {
            line = QStringLiteral("Serwer prosi o ponowną próbę po ") + retryafter::localText(m_retryAfter) +
                   QStringLiteral(" (") + m_shownUrl + QLatin1Char(')');
        }
    } else if (status == 304 && !m_options.conditional.isEmpty()) {
        // Nothing changed since the body the validators came with: the caller keeps what it has.
        m_notModified = true;
        m_receivedValidators = validatorsOf(reply, m_options.conditional);
        result = 0;
    } else if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        m_receivedValidators = validatorsOf(reply, {});
        if (takeBody(reply) && writeOut(m_converter.finish())) {
            commitInBackground();
            return;
        }
        if (m_writeFailed)
            line = fileNotWrittenLine();
    }
    finish(result, line);
}

void DownloadJob::commitInBackground()
{
    m_readTimer.stop();
    m_deadlineTimer.stop();
    if (QNetworkReply* reply = m_reply) {
        reply->disconnect(this);
        reply->deleteLater();
        m_reply = nullptr;
    }
    auto done = std::make_shared<std::promise<void>>();
    m_commit = done->get_future();
    QSaveFile* file = m_file.get();
    // The destructor waits for this task, so the job and the file outlive it.
    QThreadPool::globalInstance()->start([this, file, done] {
        const bool ok = CommitSaveFile(*file); // removes its temporary file when it fails
        QMetaObject::invokeMethod(
            this, [this, ok] { onCommitted(ok); }, Qt::QueuedConnection);
        done->set_value();
    });
}

void DownloadJob::onCommitted(bool ok)
{
    m_commit.wait();
    m_commit = {};
    m_file.reset();
    if (!m_finished)
        finish(ok ? 0 : -1, ok ? QString() : fileNotWrittenLine());
}

QString DownloadJob::fileNotWrittenLine() const
{
    return QStringLiteral("Nie można zapisać pobranego kanału w pliku %1 (brak miejsca na dysku lub brak uprawnień "
                          "do zapisu)")
        .arg(QDir::toNativeSeparators(m_fileName));
}

void DownloadJob::finish(int result, const QString& errorLine)
{
    m_readTimer.stop();
    m_deadlineTimer.stop();
    if (m_started && m_elapsedAtEnd < 0)
        m_elapsedAtEnd = m_clock.elapsed();
    if (QNetworkReply* reply = m_reply) {
        reply->disconnect(this);
        reply->deleteLater();
        m_reply = nullptr;
    }
    if (result != 0)
        discardFile();
    m_finished = true;
    m_result = result;
    m_errorLine = errorLine;
    if (m_progress) {
        if (m_progressBegun)
            m_progress->progressEnd();
        m_progress->setStatusText(QStringLiteral("Gotowe"));
    }
    QMetaObject::invokeMethod(this, &DownloadJob::finished, Qt::QueuedConnection);
}
