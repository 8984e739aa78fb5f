#pragma once

#include <QObject>

#include <functional>
#include <memory>

class BaseFolder;
class ChannelSynchronizer;
class ChannelTree;
class Downloader;
class EventPacer;
class MainStatusBar;
class ReadingPane;
class StatusBarProgress;
class SyncReport;
class SyncSession;
struct ProxySettings;

// The synchronisation the window runs on its base folder: the download client (idHTTPClient), the
// synchroniser with its progress on the status bar, and the session that keeps one synchronisation
// at a time. The reading pane is kept in step with every store they replace.
class SyncServices : public QObject
{
    Q_OBJECT
public:
    // proxy is asked at every download: the settings dialog's controls are the live settings.
    SyncServices(const BaseFolder& folders, ChannelTree& tree, SyncReport& report, MainStatusBar& status,
                 ReadingPane& pane, std::function<ProxySettings()> proxy, QObject* parent = nullptr);
    ~SyncServices() override;

    Downloader& client() const { return *idHTTPClient; }
    ChannelSynchronizer& synchronizer() const { return *m_sync; }
    SyncSession& session() const { return *m_session; }
    // A turn of the event loop during a synchronisation, a few times a frame at most.
    void idle();

private:
    void followStoreOnView(ReadingPane& pane);

    Downloader* idHTTPClient = nullptr;
    ChannelSynchronizer* m_sync = nullptr;
    SyncSession* m_session = nullptr;
    std::shared_ptr<EventPacer> m_idle;
    std::unique_ptr<StatusBarProgress> m_progress;
};
