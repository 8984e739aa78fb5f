#include "SyncAllFrame.h"

#include "ChannelShow.h"
#include "ChannelSynchronizer.h"
#include "ChannelTree.h"
#include "MainStatusBar.h"
#include "SyncReport.h"
#include "SyncSession.h"
#include "TfmConfigFrm.h"
#include "TfmNotifyFrm.h"
#include "TfmUpdateProgressFrm.h"

namespace {

QString syncingText()
{
    return QStringLiteral("Synchronizacja ...");
}

} // namespace

SyncAllFrame::SyncAllFrame(QWidget& window, const ChannelTree& tree, SyncSession& session,
                           const ChannelSynchronizer& sync, SyncReport& report, MainStatusBar& status,
                           ChannelShow& show, const TfmConfigFrm& config, const QString& settingsPath)
    : QObject(&window)
    , m_window(window)
    , m_tree(tree)
    , m_sync(sync)
    , m_status(status)
    , m_show(show)
    , m_config(config)
{
    fmUpdateProgress = new TfmUpdateProgressFrm(&report, settingsPath, &window);
    fmNotify = new TfmNotifyFrm;
    fmNotify->setAttribute(Qt::WA_DeleteOnClose, false);
    connect(&window, &QObject::destroyed, fmNotify, &QObject::deleteLater);

    // The window's status text comes first, the dialog follows the run after it.
    connect(&session, &SyncSession::started, this, [this](int, bool timed) { started(timed); });
    connect(&session, &SyncSession::finished, this, &SyncAllFrame::finished);
    fmUpdateProgress->follow(session);

    connect(&report, &SyncReport::errorReported, this,
            [this] { m_status.setText(2, QStringLiteral("Wystąpiły błędy. Kliknij...")); });
    connect(fmUpdateProgress, &TfmUpdateProgressFrm::shown, this, [this] { m_status.setText(2, QString()); });
    // A press on the status bar shows the report of the last synchronisation.
    connect(&status, &MainStatusBar::pressed, this, &SyncAllFrame::showReport);
    connect(fmNotify, &TfmNotifyFrm::noticeShown, this, &SyncAllFrame::noticeShown);
    connect(fmNotify, &TfmNotifyFrm::noticeClicked, this, &SyncAllFrame::noticeClicked);
}

void SyncAllFrame::showReport()
{
    fmUpdateProgress->show();
    fmUpdateProgress->raise();
    fmUpdateProgress->activateWindow();
}

void SyncAllFrame::started(bool timed)
{
    m_status.setText(2, syncingText());
    if (!timed && !fmUpdateProgress->dontShow() && m_window.isVisible())
        fmUpdateProgress->show();
}

void SyncAllFrame::finished(const SyncAllResult& result)
{
    if (result.aborted)
        return; // the error goes on to the application's handler
    if (m_status.text(2) == syncingText())
        m_status.setText(2, QString());
    if (m_sync.newItemCount() == 0)
        return;
    const QString text = QStringLiteral("Nowych wiadomości: %1").arg(m_sync.newItemCount());
    if (!m_sync.newItemTitles().isEmpty() && m_config.balloonOn()) {
        fmNotify->start(m_sync.newItemTitles(), m_sync.newItemChannels());
        emit newItemsNoticed(text);
    }
    m_show.refreshAfterSyncAll();
}

void SyncAllFrame::noticeShown(int index)
{
    // The notice keeps the channel node it was shown for: the last channel of that name in
    // tree order; no match keeps the one before.
    const QString name = fmNotify->channelName(index);
    for (const ChannelNode* node : m_tree.treeOrder()) {
        if (node->isChannel() && node->name == name)
            m_noticeChannel = node->record()->GUID;
    }
}

void SyncAllFrame::noticeClicked(int index)
{
    // As "Pokaż program", without reloading the content view.
    m_window.show();
    m_window.raise();
    m_window.activateWindow();
    m_show.showItem(m_noticeChannel, fmNotify->title(index));
}
