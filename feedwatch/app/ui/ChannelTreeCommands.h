#pragma once

#include <QObject>
#include <QString>

#include <functional>

class BaseFolder;
class Downloader;
struct ProxySettings;
class TfmNewChannelFrm;
class ChannelsPage;
class ChannelTree;
class PasswordVault;
class ReadingPane;
class SyncSession;
class TfmEditChannelFrm;
class QWidget;
struct MainActions;

// The commands that change the channel tree: a new channel (the wizard), a new group, OPML import and export, renaming,
// editing a channel and removing a node with its stores. Each runs from its action; a double click edits the node.
class ChannelTreeCommands : public QObject
{
    Q_OBJECT
public:
    ChannelTreeCommands(QWidget* window, const MainActions& actions, ChannelsPage& page, ReadingPane& pane,
                        SyncSession& session, const BaseFolder& folders, const PasswordVault& vault);

    // The wizard, with a download client of its own beside the synchronisation's (syncClient):
    // its probes never wait for, or collide with, a running synchronisation.
    void createWizard(const Downloader& syncClient, std::function<ProxySettings()> proxy,
                      const QString& channelsListUrl);
    TfmNewChannelFrm* newChannelDialog() const { return fmNewChannel; }

    void acChannelsAddExecute();
    void acChannelsGroupAddExecute();
    void acChannelsImportExecute();
    void acChannelsExportExecute();
    // A channel's properties, or a group's name.
    void acChannelsEditExecute();
    void acRenameExecute();
    void acRemoveTreeItemExecute();
    // The properties dialog; a change that would take the tree file past what its load accepts is
    // taken back with editTooLargeText().
    void acChannelsEditChanelExecute();
    static QString editTooLargeText();

    // True while a removal changes the tree: the selection changes it causes wait for its end.
    bool removing() const { return m_removing; }
    // The channel's properties dialog.
    TfmEditChannelFrm* editDialog() const { return fmEditChannel; }

signals:
    void statusChanged(const QString& text);
    // The properties dialog closed with OK (its interval may be another now).
    void channelEdited();
    // A node went with its stores; sent while removing() still holds.
    void removed();

private:
    QString treePath() const;

    QWidget* m_window;
    ChannelsPage& m_page;
    ReadingPane& m_pane;
    SyncSession& m_session;
    const BaseFolder& m_folders;
    const PasswordVault& m_vault;
    TfmEditChannelFrm* fmEditChannel;
    TfmNewChannelFrm* fmNewChannel = nullptr;
    bool m_removing = false;
};
