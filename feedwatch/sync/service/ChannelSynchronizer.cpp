#include "ChannelSynchronizer.h"

#include "ChannelTree.h"
#include "DownloadJob.h"
#include "Downloader.h"
#include "IniFile.h"
#include "ItemStore.h"
#include "ReleaseLater.h"
#include "RetryAfter.h"
#include "SettingsKeys.h"
#include "SyncReport.h"
#include "TtvChannel.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

// A download started before its channel's turn, known by what it fetches and where it goes.
struct ChannelSynchronizer::Ahead
{
    QString guid;
    QString url;
    QString userName;
    QString password;
    std::unique_ptr<DownloadJob> job;

    bool isFor(const TtvChannel& record, const DownloadJob::Validators& conditional) const
    {
        return guid == record.GUID && url == record.url && userName == record.username &&
               password == record.password && job->sentValidators() == conditional;
    }
};

ChannelSynchronizer::ChannelSynchronizer(const BaseFolder& folders, Downloader& downloader, SyncReport& report,
                                         QObject* parent)
    : QObject(parent)
    , m_folders(folders)
    , m_validators(folders.data())
    , m_downloader(downloader)
    , m_report(report)
    , m_longResponse(&report)
{
}

ChannelSynchronizer::~ChannelSynchronizer() = default;

void ChannelSynchronizer::setDownloadsAhead(int count)
{
    m_downloadsAhead = std::clamp(count, 1, MaxDownloadsAhead);
}

bool ChannelSynchronizer::downloadAhead(const TtvChannel& record)
{
    if (!isValidGuid(record.GUID) || notBefore(record).isValid())
        return false;
    for (const Ahead& ahead : m_ahead) {
        // One download per temp file: two channels sharing a GUID take their turns one by one.
        if (ahead.guid == record.GUID)
            return true;
    }
    QDir().mkpath(m_folders.temp());
    // Whether the store can be read is known only at the channel's turn; a download that then
    // turns out to have asked for the wrong thing is made again.
    const DownloadJob::Validators conditional = conditionalFor(record, QFile::exists(storePath(record)));
    Ahead ahead{record.GUID, record.url, record.username, record.password, nullptr};
    ahead.job = m_downloader.startDownload(record.url, m_folders.tempFile(record.GUID + QStringLiteral(".xml")),
                                           record.username, record.password, conditional);
    m_ahead.push_back(std::move(ahead));
    return true;
}

int ChannelSynchronizer::downloadsPending() const
{
    return static_cast<int>(m_ahead.size());
}

void ChannelSynchronizer::abortDownloadsAhead()
{
    for (Ahead& ahead : m_ahead)
        ahead.job->abort();
    // A download that had already come in whole (or was being put in place) wrote its file; no
    // merge will take it, so it goes, as a dropped download leaves nothing behind.
    for (Ahead& ahead : m_ahead) {
        const QString file = ahead.job->fileName();
        ahead.job.reset(); // waits for a file being put in place
        QFile::remove(file);
    }
    m_ahead.clear();
}

std::unique_ptr<DownloadJob> ChannelSynchronizer::takeAhead(const TtvChannel& record,
                                                            const DownloadJob::Validators& conditional)
{
    std::unique_ptr<DownloadJob> taken;
    for (auto it = m_ahead.begin(); it != m_ahead.end();) {
        if (it->guid != record.GUID) {
            ++it;
        } else {
            // The channel's address or credentials changed since it started, or its store cannot
            // take what a conditional request gives: fetch it anew.
            if (it->isFor(record, conditional))
                taken = std::move(it->job);
            else
                it->job->abort();
            it = m_ahead.erase(it);
        }
    }
    return taken;
}

DownloadJob::Validators ChannelSynchronizer::conditionalFor(const TtvChannel& record, bool storeUsable) const
{
    if (!storeUsable)
        return {};
    const HttpValidators::Entry entry = m_validators.entry(record.GUID);
    if (!HttpValidators::takenFor(entry, record.url, record.username, record.password, m_vault))
        return {};
    return {entry.etag, entry.lastModified};
}

QDateTime ChannelSynchronizer::notBefore(const TtvChannel& record)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (m_validators.entry(record.GUID).address != record.url)
        return {};
    const QDateTime moment = m_validators.notBeforeHeldTo(record.GUID, now.addSecs(retryafter::MaxWaitSeconds));
    return moment.isValid() && moment > now ? moment : QDateTime();
}

QString ChannelSynchronizer::skippedText(const QString& name, const QDateTime& until)
{
    return QStringLiteral("Pominięto ") + name + QStringLiteral(" do ") + retryafter::localText(until) +
           QStringLiteral(" na prośbę serwera");
}

void ChannelSynchronizer::keepValidators(const TtvChannel& record, const DownloadJob::Validators& validators)
{
    // They describe the store now in place, taken for this address and these credentials; any
    // wait the server asked for is over.
    const HttpValidators::Entry old = m_validators.entry(record.GUID);
    if (!validators.isEmpty() && old.etag == validators.etag && old.lastModified == validators.lastModified &&
        !old.notBefore.isValid() &&
        HttpValidators::takenFor(old, record.url, record.username, record.password, m_vault))
        return; // unchanged: the file is not written
    HttpValidators::Entry entry;
    const std::optional<QString> credentials =
        validators.isEmpty() ? std::nullopt
                             : HttpValidators::credentialsFingerprint(record.username, record.password, m_vault);
    if (credentials)
        entry = {record.url, *credentials, validators.etag, validators.lastModified, {}};
    m_validators.setEntry(record.GUID, entry); // none kept: the next download is a full one
}

void ChannelSynchronizer::keepNotBefore(const TtvChannel& record, const QDateTime& moment)
{
    HttpValidators::Entry entry = m_validators.entry(record.GUID);
    if (entry.address != record.url) {
        // Validators of another address are of no use any more.
        entry = {};
        entry.address = record.url;
    }
    entry.notBefore = moment;
    m_validators.setEntry(record.GUID, entry);
}

ChannelSynchronizer::RetentionDefaults ChannelSynchronizer::retentionDefaults(const IniFile& ini)
{
    RetentionDefaults defaults;
    switch (settings::readInt(ini, settings::key::cbKeepItems)) {
    case 1:
        defaults.days = TtvChannel::KeepAlways;
        break;
    case 2:
        defaults.days = TtvChannel::KeepNever;
        break;
    default:
        defaults.days = std::clamp(settings::readInt(ini, settings::key::seKeepDays), 1, TtvChannel::MaxKeepDays);
        break;
    }
    defaults.cap = std::clamp(settings::readInt(ini, settings::key::seKeepCap), 1, TtvChannel::MaxKeepCap);
    return defaults;
}

Retention ChannelSynchronizer::retentionFor(const TtvChannel& record) const
{
    const RetentionDefaults defaults = m_retentionDefaults ? m_retentionDefaults() : RetentionDefaults();
    Retention retention;
    retention.days = record.keepDays.value_or(defaults.days);
    retention.cap = record.keepCap.value_or(defaults.cap);
    retention.now = (m_clock ? m_clock() : QDateTime::currentDateTimeUtc()).toUTC();
    return retention;
}

QString ChannelSynchronizer::longResponseText(const QString& name)
{
    return QStringLiteral("Kanał ") + name +
           QStringLiteral(
               " może powodować błędy w działaniu programu (czas odświeżania ponad wyniósł ponad 1 minutę).");
}

QString ChannelSynchronizer::storeNotWrittenText(const QString& name)
{
    return QStringLiteral("Nie można zapisać kanału ") + name +
           QStringLiteral(" na dysku (brak miejsca lub brak uprawnień do zapisu)");
}

QString ChannelSynchronizer::tooManyItemsText(const QString& name)
{
    return QStringLiteral("Kanał %1 zawiera ponad %2 wiadomości; nie został uaktualniony")
        .arg(name, QLocale(QLocale::Polish).toString(MaxFeedItems));
}

bool ChannelSynchronizer::isValidGuid(const QString& guid)
{
    // The GUID names files of the data and temp folders: nothing else may get into a path.
    static const QRegularExpression shape(
        QStringLiteral("^\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}$"));
    return shape.match(guid).hasMatch();
}

QString ChannelSynchronizer::storePath(const TtvChannel& record) const
{
    return m_folders.dataFile(record.GUID + QStringLiteral(".xml"));
}

void ChannelSynchronizer::resetNewItems()
{
    m_newItemCount = 0;
    m_newItemTitles.clear();
    m_newItemChannels.clear();
}

void ChannelSynchronizer::idle() const
{
    if (m_idle)
        m_idle();
}

int ChannelSynchronizer::SyncChannel(TtvChannel& record, const QString& name)
{
    if (m_syncing)
        return -1; // never two synchronisations at once; callers check isSyncing() first
    m_syncing = true;
    m_lastUnchanged = false;
    emit syncingChanged(true);
    m_longResponse.arm(longResponseText(name));

    const QPointer<ChannelSynchronizer> self(this);
    const int result = syncUnguarded(record, name);
    if (!self)
        return -1; // destroyed while waiting: nothing of ours is left to touch

    m_longResponse.disarm();
    m_syncing = false;
    emit syncingChanged(false);
    return result;
}

int ChannelSynchronizer::syncUnguarded(TtvChannel& record, const QString& name)
{
    const QString badFormat = QStringLiteral("Zły format kanału ") + name;
    if (!isValidGuid(record.GUID)) {
        m_report.ReportError(badFormat);
        return -1;
    }
    const QString store = storePath(record);
    const QString temp = m_folders.tempFile(record.GUID + QStringLiteral(".xml"));
    // A channel's first items are its start, not news: only a channel that had a store announces.
    const bool announces = QFileInfo::exists(store);

    emit storeAboutToBeRead(store);
    Retention retention = retentionFor(record);
    ReadMarks marks = readOldMarks(
        store, [this] { idle(); }, retention.keeps());
    // A store that is missing or cannot be read (no marks come from it) needs the whole feed.
    const DownloadJob::Validators conditional = conditionalFor(record, !marks.isEmpty());

    std::unique_ptr<DownloadJob> download = takeAhead(record, conditional);
    if (download) {
        // The feed's time counts from its request, not from its turn.
        m_longResponse.arm(longResponseText(name), download->elapsedMs());
    } else {
        // A temp folder removed while the program ran (or by a cleaner) is made again.
        QDir().mkpath(m_folders.temp());
        download = m_downloader.startDownload(record.url, temp, record.username, record.password, conditional);
    }
    download->setProgress(m_progress);
    if (!download->isFinished()) {
        const QPointer<ChannelSynchronizer> self(this);
        QEventLoop loop;
        connect(download.get(), &DownloadJob::finished, &loop, &QEventLoop::quit);
        loop.exec();
        if (!self)
            return -1;
        if (!download->isFinished())
            download->abort(); // the application is quitting and ended every event loop
    }
    download->setProgress(nullptr);
    if (!download->errorLine().isEmpty())
        m_report.ReportError(download->errorLine());
    if (download->retryAfter().isValid())
        keepNotBefore(record, download->retryAfter());
    if (download->result() != 0) {
        m_report.ReportError(QStringLiteral("Nie można pobrać nowych nagłówków z ") + name);
        return -1;
    }
    if (download->notModified()) {
        // Nothing new: the store stays byte for byte, with its marks; no merge runs.
        keepValidators(record, download->receivedValidators());
        record.lastupdate = QDateTime::currentDateTime();
        m_lastUnchanged = true;
        return 0;
    }
    const DownloadJob::Validators received = download->receivedValidators();
    download.reset();

    retention.now = retentionFor(record).now;
    const MergeResult merge = mergeDownloadedFile(
        temp, marks, record.alerts, [this] { idle(); }, record.url, retention);
    if (!merge.ok) {
        m_report.ReportError(merge.writeFailed    ? storeNotWrittenText(name)
                             : merge.tooManyItems ? tooManyItemsText(name)
                                                  : badFormat);
        return -1;
    }

    // Told after the merge, which lets the window run: the store may have been put on view
    // meanwhile, and its old document must not outlive the replacement.
    emit storeAboutToBeReplaced(store);
    if (!replaceStore(temp, store)) {
        m_report.ReportError(storeNotWrittenText(name));
        emit storeReplaced(store);
        return -1;
    }
    record.lastupdate = QDateTime::currentDateTime();
    keepValidators(record, received);
    emit storeReplaced(store);
    emit storeCounted(record.GUID, merge.unreadItems);
    releaseLater(this, std::move(marks)); // the relist that follows is a turn of its own

    m_newItemCount += merge.newItems;
    for (const QString& title : announces ? merge.newTitles.mid(0, MaxNoticesPerChannel) : QStringList()) {
        m_newItemTitles.append(title);
        m_newItemChannels.append(name);
    }
    return merge.newItems;
}

namespace {

bool enabledChannel(const ChannelNode* node)
{
    return node->isChannel() && node->record()->enabled;
}

} // namespace

SyncAllResult syncAllChannels(const ChannelTree& tree, ChannelSynchronizer& synchronizer, SyncReport& report,
                              const std::function<bool()>& cancelRequested,
                              const std::function<void(int position)>& afterNode,
                              const std::function<void(ChannelNode* node, int newItems)>& channelDone,
                              const std::function<bool(const ChannelNode* node)>& takesTurn)
{
    const auto takesPart = [&takesTurn](const ChannelNode* node) {
        return enabledChannel(node) && (!takesTurn || takesTurn(node));
    };
    SyncAllResult result;
    result.ran = true;
    const std::vector<ChannelNode*> order = tree.treeOrder();
    const int ahead = synchronizer.downloadsAhead();

    // A cancel request is seen while a channel waits or merges too, so the downloads ahead stop
    // at once; the channel at its turn finishes.
    QTimer cancelWatch;
    cancelWatch.setInterval(50);
    QObject::connect(&cancelWatch, &QTimer::timeout, &cancelWatch, [&] {
        if (cancelRequested())
            synchronizer.abortDownloadsAhead();
    });
    if (ahead > 1 && cancelRequested)
        cancelWatch.start();

    for (size_t i = 0; i < order.size(); ++i) {
        const bool cancelled = cancelRequested && cancelRequested();
        result.cancelled = result.cancelled || cancelled;
        if (cancelled)
            synchronizer.abortDownloadsAhead();
        ChannelNode* node = order[i];
        const QDateTime notBefore = takesPart(node) ? synchronizer.notBefore(*node->record()) : QDateTime();
        if (!cancelled && notBefore.isValid()) {
            ++result.skipped;
            report.AddReportLine(ChannelSynchronizer::skippedText(node->name, notBefore), ReportKind::Information);
        } else if (!cancelled && takesPart(node)) {
            // The feeds of this channel and the next ones, up to the number allowed, download
            // from here on; the ones already on their way go on.
            if (ahead > 1) {
                int started = 0;
                for (size_t next = i; next < order.size() && started < ahead; ++next) {
                    if (takesPart(order[next]) && synchronizer.downloadAhead(*order[next]->record()))
                        ++started;
                }
            }
            ++result.synchronised;
            const int newItems = synchronizer.SyncChannel(*node->record(), node->name);
            if (newItems == -1)
                ++result.failed;
            else if (synchronizer.lastUnchanged())
                report.AddReportLine(QStringLiteral("Bez zmian: ") + node->name, ReportKind::Information);
            else
                report.AddReportLine(QStringLiteral("Uaktualniono ") + node->name, ReportKind::Information);
            if (channelDone)
                channelDone(node, newItems);
        }
        if (afterNode)
            afterNode(static_cast<int>(i) + 1);
    }
    synchronizer.abortDownloadsAhead();
    return result;
}
