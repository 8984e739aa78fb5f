#include "Downloader.h"

#include "DownloadProgress.h"
#include "SyncReport.h"

#include <QEventLoop>
#include <QNetworkAccessManager>

#include <algorithm>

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

std::unique_ptr<DownloadJob> Downloader::startDownload(const QString& url, const QString& fileName,
                                                       const QString& userName, const QString& password)
{
    DownloadJob::Options options;
    options.readTimeoutMs = m_readTimeoutMs;
    options.deadlineMs = m_deadlineMs;
    options.maxBodySize = m_maxBodySize;
    options.readBufferSize = ReadBufferSize;
    options.maxRedirects = MaxRedirects;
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
    connect(job.get(), &QObject::destroyed, this, [this, key] { release(key); });
    m_waiting.append(job.get());
    schedule();
    return job;
}

void Downloader::schedule()
{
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
    m_busy = false;
    return job->result();
}
