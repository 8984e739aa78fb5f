#pragma once

#include "BaseFolder.h"
#include "DownloadJob.h"
#include "HttpValidators.h"
#include "LongResponseTimer.h"
#include "PasswordVault.h"
#include "StoreHistory.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class ChannelNode;
class ChannelTree;
class DownloadProgress;
class Downloader;
class IniFile;
class SyncReport;
struct TtvChannel;

// SyncChannel: download a channel's feed, carry the read marks over by title, replace its item
// store. Holds the channel-sync flag and the new-item lists of the run, and the downloads a
// sync-all starts ahead of their channels' turns: SyncChannel takes the one of its channel when
// there is one (same address, credentials and validators), so a feed is never fetched twice.
// A channel's ETag and Last-Modified (data/validators.ini) make its next request a conditional
// one; a 304 keeps the store as it is. A 429 or 503 with Retry-After is remembered there too, and
// a sync-all asks no channel before its time (SyncChannel itself, the user's own request, does).
class ChannelSynchronizer : public QObject
{
    Q_OBJECT
public:
    // How long stores keep the items that left their feeds where a channel has no retention of its
    // own: days as a channel record holds them (a number, always or not at all) and the cap.
    struct RetentionDefaults
    {
        int days = Retention::DefaultDays;
        int cap = Retention::DefaultCap;
    };

    static constexpr int MaxNoticesPerChannel = 3;
    static constexpr int DefaultDownloadsAhead = 8;
    static constexpr int MaxDownloadsAhead = 32;

    ChannelSynchronizer(const BaseFolder& folders, Downloader& downloader, SyncReport& report,
                        QObject* parent = nullptr);
    ~ChannelSynchronizer() override;

    void setProgress(DownloadProgress* progress) { m_progress = progress; }
    // Runs before every item of the merge and after every node of a sync-all (process events).
    void setIdle(std::function<void()> idle) { m_idle = std::move(idle); }
    // What setIdle() was given, for work done on the synchronisation's behalf (a view reading
    // the new store again).
    void idle() const;

    // Asked at every synchronisation; without one, the defaults of RetentionDefaults.
    void setRetentionDefaults(std::function<RetentionDefaults()> source) { m_retentionDefaults = std::move(source); }
    // The settings file's cbKeepItems, seKeepDays and seKeepCap.
    static RetentionDefaults retentionDefaults(const IniFile& ini);
    // The clock the merge reads to mark and let go of items that left the feed: the system's, or a test's.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // The channel's own retention where it has one, the defaults elsewhere; now from the clock.
    Retention retentionFor(const TtvChannel& record) const;

    // The number of new items, or -1 when the channel could not be synchronised.
    int SyncChannel(TtvChannel& record, const QString& name);

    bool isSyncing() const { return m_syncing; }
    // The last SyncChannel found nothing new on the server (a 304): the store stayed as it was.
    bool lastUnchanged() const { return m_lastUnchanged; }

    // How many feeds a sync-all keeps downloading at once, the channel at its turn included;
    // 1 downloads each feed at its turn only. Held to 1..MaxDownloadsAhead.
    void setDownloadsAhead(int count);
    int downloadsAhead() const { return m_downloadsAhead; }
    // Starts the channel's download ahead of its turn unless one runs already. Nothing for a
    // channel whose GUID is no GUID, whose temp file another download ahead is writing, or whose
    // server asked to be left alone until later. True when a download of the channel runs.
    bool downloadAhead(const TtvChannel& record);
    // Downloads started ahead and not yet taken by SyncChannel.
    int downloadsPending() const;
    // Drops every download started ahead: their requests end now and write nothing.
    void abortDownloadsAhead();

    // Every new item counts; the notices (titles and channel names) leave out a channel's first
    // synchronisation, the one that found no store.
    int newItemCount() const { return m_newItemCount; }
    const QStringList& newItemTitles() const { return m_newItemTitles; }
    const QStringList& newItemChannels() const { return m_newItemChannels; }
    void resetNewItems();

    // The moment (UTC) before which the channel's server asked not to be asked again, held to a
    // day from now (a moment kept further ahead is brought back to that in the file); invalid
    // when that moment has passed or was named for another address.
    QDateTime notBefore(const TtvChannel& record);
    // The report line of a sync-all that leaves the channel alone until then.
    static QString skippedText(const QString& name, const QDateTime& until);

    const HttpValidators& validators() const { return m_validators; }

    QString storePath(const TtvChannel& record) const;
    static bool isValidGuid(const QString& guid);
    static QString longResponseText(const QString& name);
    // A store that could not be written (a full disk) is no badly formed feed.
    static QString storeNotWrittenText(const QString& name);
    // A feed refused for holding more than MaxFeedItems items.
    static QString tooManyItemsText(const QString& name);

    LongResponseTimer& longResponseTimer() { return m_longResponse; }

signals:
    void syncingChanged(bool syncing);
    // The view of a store (its document holds read marks made on screen) hears of it: before its
    // old marks are read the view writes them to it; before it is replaced the view lets go of
    // the file; once the replacement has ended (written or not) a view that let go reads it again.
    void storeAboutToBeRead(const QString& storePath);
    void storeAboutToBeReplaced(const QString& storePath);
    void storeReplaced(const QString& storePath);
    // A merged store is in place and holds unreadItems unread items: nobody needs to read it to
    // count them.
    void storeCounted(const QString& guid, int unreadItems);

private:
    struct Ahead;

    int syncUnguarded(TtvChannel& record, const QString& name);
    std::unique_ptr<DownloadJob> takeAhead(const TtvChannel& record, const DownloadJob::Validators& conditional);
    // The validators to send: only for a store that is there and readable, and only when they
    // were taken for the channel's address and credentials as they are now.
    DownloadJob::Validators conditionalFor(const TtvChannel& record, bool storeUsable) const;
    void keepValidators(const TtvChannel& record, const DownloadJob::Validators& validators);
    void keepNotBefore(const TtvChannel& record, const QDateTime& moment);

    BaseFolder m_folders;
    HttpValidators m_validators;
    PasswordVault m_vault;
    Downloader& m_downloader;
    SyncReport& m_report;
    DownloadProgress* m_progress = nullptr;
    std::function<void()> m_idle;
    std::function<RetentionDefaults()> m_retentionDefaults;
    std::function<QDateTime()> m_clock;
    LongResponseTimer m_longResponse;
    bool m_syncing = false;
    bool m_lastUnchanged = false;
    int m_downloadsAhead = 1;
    std::vector<Ahead> m_ahead;

    int m_newItemCount = 0;
    QStringList m_newItemTitles;
    QStringList m_newItemChannels;
};

struct SyncAllResult
{
    int synchronised = 0; // channels that took part
    int failed = 0;       // of those, the ones SyncChannel returned -1 for
    int skipped = 0;      // enabled channels left alone at their servers' request
    bool cancelled = false;
    bool ran = false;     // false: refused, nothing was synchronised
    bool aborted = false; // an error escaped the loop
};

// The loop of a sync-all without its dialog: every enabled channel in tree order, an
// "Uaktualniono" line for each that worked ("Bez zmian: " for one the server had nothing new for), a "Pominięto" line
// for each whose server asked to be left alone until later (no request goes there). cancelRequested is asked before
// every channel; afterNode gets the node's tree index + 1 after each node, groups and skipped channels included;
// channelDone each channel that took its turn, with SyncChannel's result.
// With downloadsAhead() above 1 the next channels' feeds download while earlier ones are merged
// (one at a time, in tree order, so everything written is as in a run of one download at a
// time); cancelRequested is then also asked while a channel waits, and drops those downloads.
// takesTurn, when given, leaves out the enabled channels it refuses (not due yet, outside a group),
// with no report line: they advance the progress as groups do.
SyncAllResult syncAllChannels(const ChannelTree& tree, ChannelSynchronizer& synchronizer, SyncReport& report,
                              const std::function<bool()>& cancelRequested = {},
                              const std::function<void(int position)>& afterNode = {},
                              const std::function<void(ChannelNode* node, int newItems)>& channelDone = {},
                              const std::function<bool(const ChannelNode* node)>& takesTurn = {});
