#pragma once

#include <QObject>
#include <QString>

class ChannelShow;
class ChannelSynchronizer;
class ChannelTree;
class MainStatusBar;
class QWidget;
class SyncReport;
class SyncSession;
class TfmConfigFrm;
class TfmNotifyFrm;
class TfmUpdateProgressFrm;
struct SyncAllResult;

// A sync-all as the window shows it: the status text while it runs, the progress dialog
// (fmUpdateProgressFrm) with the report of the last run, and the notices of the new items it
// brought, a click on one showing its item. It only listens to the session.
class SyncAllFrame : public QObject
{
    Q_OBJECT
public:
    SyncAllFrame(QWidget& window, const ChannelTree& tree, SyncSession& session, const ChannelSynchronizer& sync,
                 SyncReport& report, MainStatusBar& status, ChannelShow& show, const TfmConfigFrm& config,
                 const QString& settingsPath);

    TfmUpdateProgressFrm& progressDialog() const { return *fmUpdateProgress; }
    // The notices of new items: a window of their own, beside the main window.
    TfmNotifyFrm& notices() const { return *fmNotify; }
    // The report of the last synchronisation: a press on the status bar, or its menu command.
    void showReport();

signals:
    // The notices of a sync-all's new items began; text counts them (the tray's tool tip).
    void newItemsNoticed(const QString& text);

private:
    // A timed run never shows the progress dialog.
    void started(bool timed);
    void finished(const SyncAllResult& result);
    void noticeShown(int index);
    void noticeClicked(int index);

    QWidget& m_window;
    const ChannelTree& m_tree;
    const ChannelSynchronizer& m_sync;
    MainStatusBar& m_status;
    ChannelShow& m_show;
    const TfmConfigFrm& m_config;
    TfmUpdateProgressFrm* fmUpdateProgress = nullptr;
    TfmNotifyFrm* fmNotify = nullptr;
    QString m_noticeChannel; // GUID of the channel of the notice shown last
};
