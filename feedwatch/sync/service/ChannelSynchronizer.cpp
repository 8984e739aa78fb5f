#include "ChannelSynchronizer.h"

#include "ChannelTree.h"
#include "Downloader.h"
#include "ItemStore.h"
#include "SyncReport.h"
#include "TtvChannel.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

ChannelSynchronizer::ChannelSynchronizer(const BaseFolder& folders, Downloader& downloader, SyncReport& report,
                                         QObject* parent)
    : QObject(parent)
    , m_folders(folders)
    , m_downloader(downloader)
    , m_report(report)
    , m_longResponse(&report)
{
}

QString ChannelSynchronizer::longResponseText(const QString& name)
{
    return QStringLiteral("Kanał ") + name +
           QStringLiteral(
               " może powodować błędy w działaniu programu (czas odświeżania ponad wyniósł ponad 1 minutę).");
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
    emit syncingChanged(true);
    m_longResponse.arm(longResponseText(name));

    const int result = syncUnguarded(record, name);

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

    if (m_hooks.saveViewed)
        m_hooks.saveViewed();
    const ReadMarks marks = readOldMarks(store, [this] { idle(); });

    // A temp folder removed while the program ran (or by a cleaner) is made again.
    QDir().mkpath(m_folders.temp());
    if (m_downloader.DownloadDocument(record.url, temp, m_progress, record.username, record.password) != 0) {
        m_report.ReportError(QStringLiteral("Nie można pobrać nowych nagłówków z ") + name);
        return -1;
    }

    const MergeResult merge = mergeDownloadedFile(temp, marks, record.alerts, [this] { idle(); });
    if (!merge.ok) {
        m_report.ReportError(badFormat);
        return -1;
    }

    // Asked after the merge, which lets the window run: the store may have been put on view
    // meanwhile, and its old document must not outlive the replacement.
    const bool viewed = m_hooks.isViewed && m_hooks.isViewed(store);
    if (viewed && m_hooks.closeViewed)
        m_hooks.closeViewed();
    if (!replaceStore(temp, store)) {
        m_report.ReportError(badFormat);
        if (viewed && m_hooks.reopenViewed)
            m_hooks.reopenViewed();
        return -1;
    }
    record.lastupdate = QDateTime::currentDateTime();
    if (viewed && m_hooks.reopenViewed)
        m_hooks.reopenViewed();

    m_newItemCount += merge.newItems;
    for (const QString& title : merge.newTitles.mid(0, MaxNoticesPerChannel)) {
        m_newItemTitles.append(title);
        m_newItemChannels.append(name);
    }
    return merge.newItems;
}

SyncAllResult syncAllChannels(const ChannelTree& tree, ChannelSynchronizer& synchronizer, SyncReport& report,
                              const std::function<bool()>& cancelRequested,
                              const std::function<void(int position)>& afterNode)
{
    SyncAllResult result;
    const std::vector<ChannelNode*> order = tree.treeOrder();
    for (size_t i = 0; i < order.size(); ++i) {
        const bool cancelled = cancelRequested && cancelRequested();
        result.cancelled = result.cancelled || cancelled;
        ChannelNode* node = order[i];
        if (!cancelled && node->isChannel() && node->record()->enabled) {
            ++result.synchronised;
            if (synchronizer.SyncChannel(*node->record(), node->name) == -1)
                ++result.failed;
            else
                report.AddReportLine(QStringLiteral("Uaktualniono ") + node->name, ReportKind::Information);
        }
        if (afterNode)
            afterNode(static_cast<int>(i) + 1);
    }
    return result;
}
