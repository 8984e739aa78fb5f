/*
 * Builds the options for each DownloadJob and queues the jobs so that one host, or one proxy,
 * never has more than its share running. A new job enters a waiting list, moves to the running
 * table when its connection key has room, and leaves it on finishing or being destroyed, which
 * lets the next one start. The blocking download is built on the same path: it starts a job, spins
 * a local event loop until the job ends, then reports its error line.
 */
#include "Downloader.h"

#include "DownloadProgress.h"
#include "IniFile.h"
#include "SettingsKeys.h"
#include "SyncReport.h"

#include <QEventLoop>
#include <QNetworkAccessManager>

#include <algorithm>

#ifndef FEEDWATCH_VERSION
#define FEEDWATCH_VERSION ""
#endif
#ifndef FEEDWATCH_HOME_URL
#define FEEDWATCH_HOME_URL ""
#endif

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
    // Every string contains the empty one, so without the first test an unset portal address would
    // hold back all credentials.
    return m_portalAddress.isEmpty() || !url.contains(m_portalAddress);
}

QString Downloader::defaultUserAgent()
{
    // Adjacent literals are joined at compile time, so both macros have to expand to string
    // literals.
    return QStringLiteral("Feedwatch/" FEEDWATCH_VERSION " (Newsling; +" FEEDWATCH_HOME_URL ")");
}

namespace {

// A name with a line break or another control character would not be one header.
QString userAgentOrDefault(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Checked after trimming: "Reader/1.0\n" is accepted as "Reader/1.0", while a line break in
    // the middle gives the default.
    const bool fits =
        std::none_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
    return trimmed.isEmpty() || !fits ? Downloader::defaultUserAgent() : trimmed;
}

} // namespace

QString Downloader::userAgentSetting(const QString& configPath)
{
    return userAgentOrDefault(settings::readText(IniFile(configPath), settings::key::seUserAgent));
}

void Downloader::setUserAgent(const QString& userAgent)
{
    m_userAgent = userAgentOrDefault(userAgent);
}

void Downloader::reportError(const QString& text)
{
    if (m_report)
        m_report->ReportError(text);
}

std::unique_ptr<DownloadJob> Downloader::startDownload(const QString& url, const QString& fileName,
                                                       const QString& userName, const QString& password,
                                                       const DownloadJob::Validators& conditional)
{
    DownloadJob::Options options;
    options.userAgent = m_userAgent.toUtf8();
    options.conditional = conditional;
    options.readTimeoutMs = m_readTimeoutMs;
    options.deadlineMs = m_deadlineMs;
    options.maxBodySize = m_maxBodySize;
    options.readBufferSize = ReadBufferSize;
    options.maxRedirects = MaxRedirects;
    // When this is skipped, the job still uses a user name written into the URL itself.
    if (sendsCredentials(url, userName))
        options.authorization = "Basic " + (userName + QLatin1Char(':') + password).toUtf8().toBase64();
    options.proxy = m_proxySource ? m_proxySource() : ProxySettings{};

    auto job = std::make_unique<DownloadJob>(m_manager, url, fileName, std::move(options));
    if (!job->needsNetwork()) {
        job->failWithoutRequest();
        return job;
    }
    const QObject* key = job.get();
    connect(job.get(), &DownloadJob::finished, this, [this, key] { release(key); });
    // A job deleted before it finished must give its place back too; after a normal end this
    // second release finds nothing to remove.
    connect(job.get(), &QObject::destroyed, this, [this, key] { release(key); });
    m_waiting.append(job.get());
    schedule();
    return job;
}

void Downloader::schedule()
{
    // The index moves on only past a job that must wait. With seven jobs for one host and an
    // eighth for another, six start, the seventh stays and the eighth still starts.
    for (qsizetype i = 0; i < m_waiting.size();) {
        DownloadJob* job = m_waiting.at(i);
        if (!job || job->isFinished()) {
            m_waiting.removeAt(i);
            continue;
        }
        const QString key = job->connectionKey();
        if (std::count(m_running.cbegin(), m_running.cend(), key) >= MaxConnectionsPerHost) {
            ++i;
            continue;
        }
        m_waiting.removeAt(i);
        m_running.insert(job, key);
        job->start();
    }
}

void Downloader::release(const QObject* job)
{
    // A job aborted while still waiting held no place, so nothing starts here; the next schedule()
    // drops its entry.
    if (m_running.remove(job) > 0)
        schedule();
}

int Downloader::DownloadDocument(const QString& url, const QString& fileName, DownloadProgress* progress,
                                 const QString& userName, const QString& password)
{
    if (m_busy)
        return -1;
    m_busy = true;
    const QPointer<Downloader> self(this);
    const std::unique_ptr<DownloadJob> job = startDownload(url, fileName, userName, password);
    m_document = job.get();
    m_lastDocumentStatus = 0;
    m_lastDocumentUrl.clear();
    job->setProgress(progress);
    if (!job->isFinished()) {
        QEventLoop loop;
        connect(job.get(), &DownloadJob::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!job->isFinished())
        job->abort(); // the application is quitting and ended every event loop
    if (!self)
        return -1; // destroyed while waiting: nothing of ours is left to touch
    if (!job->errorLine().isEmpty())
        reportError(job->errorLine());
    // Lowered only after the report, so a download requested from within reportError is still
    // refused.
    m_busy = false;
    m_lastDocumentStatus = job->httpStatus();
    m_lastDocumentUrl = job->finalUrl();
    return job->result();
}

void Downloader::abortDocument()
{
    if (m_document && !m_document->isFinished())
        m_document->abort();
}
