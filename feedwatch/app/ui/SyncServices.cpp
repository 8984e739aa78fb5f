#include "SyncServices.h"

#include "BaseFolder.h"
#include "ChannelSynchronizer.h"
#include "Downloader.h"
#include "EventPacer.h"
#include "IniFile.h"
#include "MainStatusBar.h"
#include "ReadingPane.h"
#include "SettingsKeys.h"
#include "StatusBarProgress.h"
#include "SyncSession.h"

#include <utility>

#ifndef FEEDWATCH_PORTAL_ADDRESS
#define FEEDWATCH_PORTAL_ADDRESS ""
#endif

SyncServices::SyncServices(const BaseFolder& folders, ChannelTree& tree, SyncReport& report, MainStatusBar& status,
                           ReadingPane& pane, std::function<ProxySettings()> proxy, QObject* parent)
    : QObject(parent)
{
    const QString config = folders.dataFile(QStringLiteral("config.ini"));
    idHTTPClient = new Downloader(&report, nullptr, this);
    idHTTPClient->setObjectName(QStringLiteral("idHTTPClient"));
    idHTTPClient->setPortalAddress(QStringLiteral(FEEDWATCH_PORTAL_ADDRESS));
    idHTTPClient->setProxySource(std::move(proxy));
    idHTTPClient->setUserAgent(Downloader::userAgentSetting(config));
    m_progress = std::make_unique<StatusBarProgress>(status.workPanel(), status.gauge());
    m_sync = new ChannelSynchronizer(folders, *idHTTPClient, report, this);
    m_sync->setProgress(m_progress.get());
    // The window takes its events during the merges and after each node, but a few times a frame
    // at most: painting the progress after every item cost more than the work.
    m_idle = std::make_shared<EventPacer>();
    m_sync->setIdle([idle = m_idle] { (*idle)(); });
    m_sync->setDownloadsAhead(settings::readInt(IniFile(config), settings::key::seDownloadsAhead));

    m_session = new SyncSession(tree, *m_sync, report, this);
    followStoreOnView(pane);
}

SyncServices::~SyncServices() = default;

void SyncServices::idle()
{
    (*m_idle)();
}

void SyncServices::followStoreOnView(ReadingPane& pane)
{
    // The store on view is written before its marks are read, let go of before its replacement,
    // and read again after it (between pieces the window runs as during the merge).
    auto letGo = std::make_shared<bool>(false);
    connect(m_session, &SyncSession::storeAboutToBeRead, &pane, [&pane] { pane.saveChangedStore(); });
    connect(m_session, &SyncSession::storeAboutToBeReplaced, &pane, [&pane, letGo](const QString& path) {
        *letGo = pane.isStoreOnView(path);
        if (*letGo)
            pane.letGoOfStore();
    });
    connect(m_session, &SyncSession::storeReplaced, &pane, [this, &pane, letGo] {
        if (std::exchange(*letGo, false))
            pane.readStoreAgain([this] { m_sync->idle(); });
    });
    connect(m_sync, &ChannelSynchronizer::syncingChanged, &pane, &ReadingPane::setSyncRunning);
    // Whatever is selected in the tree: a list showing the channel's store is listed afresh
    // from the new one.
    connect(m_session, &SyncSession::channelDone, &pane, [&pane](const QString& guid) { pane.relistIfShown(guid); });
}
