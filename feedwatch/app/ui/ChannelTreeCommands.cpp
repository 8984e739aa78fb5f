/*
 * Carries out the channel tree's menu commands: adding, importing, exporting, renaming, editing
 * and removing. Each command starts from the page's selected node and changes the tree through the
 * page's model or a dialog. Dialogs and message boxes let other events run, so editing and
 * removing hold a persistent index across the wait and look the node up again afterwards.
 * createWizard() has to run before the add command can be used, since it creates that dialog.
 */
#include "ChannelTreeCommands.h"

#include "AppInfo.h"
#include "BaseFolder.h"
#include "ChannelSink.h"
#include "ChannelTree.h"
#include "ChannelTreeModel.h"
#include "ChannelsPage.h"
#include "Downloader.h"
#include "MainActions.h"
#include "MessageBox.h"
#include "OpmlTransfer.h"
#include "ReadingPane.h"
#include "SyncSession.h"
#include "TfmEditChannelFrm.h"
#include "TfmNewChannelFrm.h"
#include "TreeFile.h"
#include "TreeOperations.h"
#include "WindowTexts.h"

#include <QAction>
#include <QDir>
#include <QTreeView>

ChannelTreeCommands::ChannelTreeCommands(QWidget* window, const MainActions& actions, ChannelsPage& page,
                                         ReadingPane& pane, SyncSession& session, const BaseFolder& folders,
                                         const PasswordVault& vault)
    : QObject(window)
    , m_window(window)
    , m_page(page)
    , m_pane(pane)
    , m_session(session)
    , m_folders(folders)
    , m_vault(vault)
    , fmEditChannel(new TfmEditChannelFrm(window))
{
    // The dialog changes a name through the model instead of writing it into the node itself.
    fmEditChannel->setRenamer([this](ChannelNode& node, const QString& name) { m_page.model()->rename(&node, name); });

    // A new command needs only a line here. The handlers take no arguments, so the checked state
    // that triggered() carries is dropped.
    const std::initializer_list<std::pair<QAction*, void (ChannelTreeCommands::*)()>> commands{
        {actions.acChannelsAdd, &ChannelTreeCommands::acChannelsAddExecute},
        {actions.acChannelsGroupAdd, &ChannelTreeCommands::acChannelsGroupAddExecute},
        {actions.acChannelsImport, &ChannelTreeCommands::acChannelsImportExecute},
        {actions.acChannelsExport, &ChannelTreeCommands::acChannelsExportExecute},
        {actions.acChannelsEdit, &ChannelTreeCommands::acChannelsEditExecute},
        {actions.acRename, &ChannelTreeCommands::acRenameExecute},
        {actions.acRemoveTreeItem, &ChannelTreeCommands::acRemoveTreeItemExecute},
        {actions.acChannelsEditChanel, &ChannelTreeCommands::acChannelsEditChanelExecute}};
    for (const auto& [action, command] : commands)
        connect(action, &QAction::triggered, this, command);
    // The clicked index is dropped too: a double click edits whatever node is selected, just as
    // the menu action does.
    connect(page.view(), &QTreeView::doubleClicked, this, &ChannelTreeCommands::acChannelsEditExecute);
}

QString ChannelTreeCommands::treePath() const
{
    return m_folders.dataFile(QStringLiteral("tvChannels.xml"));
}

void ChannelTreeCommands::createWizard(const Downloader& syncClient, std::function<ProxySettings()> proxy,
                                       const QString& channelsListUrl)
{
    // MakeTreeSink() supplies a sink for the bare tree; the functions assigned below replace its
    // own, so that additions go through the model and the view follows them. They capture this
    // object, which must therefore live as long as the wizard uses them.
    ChannelSink sink = MakeTreeSink(m_page.model()->tree());
    sink.selectedNode = [this] { return m_page.selectedNode(); };
    sink.selectNode = [this](ChannelNode* node) { m_page.selectNode(node); };
    sink.addRootGroup = [this](const QString& name) {
        return m_page.model()->node(m_page.model()->addGroup(m_page.model()->tree().root(), name));
    };
    sink.addChannel = [this](ChannelNode* parent, const QString& name, std::unique_ptr<TtvChannel> record) {
        const QModelIndex index = m_page.model()->addChannel(parent, name, std::move(record));
        // The parent is opened so that the new channel's row can be seen at once.
        m_page.view()->expand(index.parent());
        return m_page.model()->node(index);
    };
    // Lets the wizard ask, before anything is added, whether the tree file would still be within
    // its limit with this channel in it.
    sink.fits = [this](const ChannelNode* parent, const QString& name, const TtvChannel& record) {
        return TreeFile(m_vault).fitsWithChannel(m_page.model()->tree(), parent, name, record);
    };
    // The wizard gets a downloader of its own, which shares the report and the network manager
    // with the synchronising one. The portal address and user agent are read from syncClient here,
    // once, so they must be set on it before this call. This object is the downloader's parent and
    // deletes it.
    auto* dialogHttp = new Downloader(syncClient.report(), syncClient.manager(), this);
    dialogHttp->setObjectName(QStringLiteral("idDialogHTTPClient"));
    dialogHttp->setPortalAddress(syncClient.portalAddress());
    dialogHttp->setProxySource(std::move(proxy));
    dialogHttp->setUserAgent(syncClient.userAgent());
    fmNewChannel = new TfmNewChannelFrm(*dialogHttp, sink, m_folders.data(), m_folders.temp(), m_window);
    fmNewChannel->setChannelsListUrl(channelsListUrl);
}

void ChannelTreeCommands::acChannelsAddExecute()
{
    // Needs the dialog made by createWizard().
    fmNewChannel->exec();
}

void ChannelTreeCommands::acChannelsGroupAddExecute()
{
    const QModelIndex index = m_page.model()->addNewGroup(m_page.selectedNode());
    QTreeView* view = m_page.view();
    // The parent is expanded before the edit starts, because a row inside a collapsed group has no
    // place on screen for its editor. The user can then type the group's name straight away.
    view->expand(index.parent());
    view->setCurrentIndex(index);
    view->edit(index);
}

void ChannelTreeCommands::acChannelsImportExecute()
{
    const QString path = treePath();
    // The selection is passed as a function, so it can be read when it is needed and not only
    // before the file dialog opens.
    const QModelIndex first = opmlui::importFromFile(
        m_window, *m_page.model(), [this] { return m_page.selectedNode(); }, TreeFile(m_vault), path,
        windowtexts::treeNotSavedText(path));
    if (!first.isValid())
        return;
    // Everything that came in shows, so the user sees where it went; the rest stays as it was.
    QTreeView* view = m_page.view();
    // The loop relies on imported rows standing together at the end of their group. With three
    // rows there before and two imported, first.row() is 3 and rowCount() 5, so rows 3 and 4 are
    // expanded.
    const QModelIndex group = first.parent();
    view->expand(group);
    for (int row = first.row(); row < m_page.model()->rowCount(group); ++row)
        view->expandRecursively(m_page.model()->index(row, 0, group));
    view->scrollTo(first);
}

void ChannelTreeCommands::acChannelsExportExecute()
{
    const opmlui::ExportResult result = opmlui::exportToFile(
        m_window, m_page.model()->tree(), [this] { return m_page.selectedNode(); }, m_folders.data());
    // Without a written file the status line keeps its text.
    if (result.written)
        emit statusChanged(QStringLiteral("Wyeksportowano kanałów: %1 do pliku %2")
                               .arg(result.channels)
                               .arg(QDir::toNativeSeparators(result.path)));
}

void ChannelTreeCommands::acChannelsEditExecute()
{
    ChannelNode* node = m_page.selectedNode();
    if (!node)
        return;
    // A channel opens the dialog; a group has only its name to edit, which is done in the tree
    // itself.
    if (node->isChannel())
        acChannelsEditChanelExecute();
    else
        m_page.view()->edit(m_page.view()->currentIndex());
}

void ChannelTreeCommands::acRenameExecute()
{
    if (m_page.selectedNode())
        m_page.view()->edit(m_page.view()->currentIndex());
}

void ChannelTreeCommands::acChannelsEditChanelExecute()
{
    ChannelTreeModel& model = *m_page.model();
    ChannelNode* node = m_page.selectedNode();
    if (!node || !node->isChannel() || !node->record())
        return;
    // The node may be moved or removed while the dialog is open. The persistent index follows a
    // move and becomes invalid on removal, where a plain pointer could be left dangling.
    const QPersistentModelIndex index = model.indexOf(node);
    // A full copy, because the dialog edits the record in place and the old values are needed for
    // taking the change back.
    const TtvChannel before = *node->record();
    const QString name = node->name;
    if (!fmEditChannel->edit(*node))
        return;
    emit channelEdited();
    // A change that would make the tree file too large for the next start is taken back.
    node = model.node(index);
    // A node that has gone or has no record leaves nothing to restore, and a tree that fits keeps
    // the edit.
    if (!node || !node->record() || TreeFile(m_vault).fits(model.tree()))
        return;
    TtvChannel& record = *node->record();
    // Restored field by field, not by assigning the whole copy: fields outside this list keep what
    // they hold now, including anything written while the dialog was open. A field newly made
    // editable in the dialog must be added here.
    record.url = before.url;
    record.description = before.description;
    record.enabled = before.enabled;
    record.username = before.username;
    record.password = before.password;
    record.link = before.link;
    record.alerts = before.alerts;
    record.updateInterval = before.updateInterval;
    // The name belongs to the node, not the record, so it is restored separately.
    model.rename(node, name);
    MessageBox::error(m_window, QStringLiteral("Błąd:"), editTooLargeText());
}

QString ChannelTreeCommands::editTooLargeText()
{
    // The limit is shown in whole megabytes: 8388608 bytes would read as 8.
    return QStringLiteral("Nie można zapisać zmian kanału: lista kanałów byłaby większa niż %1 MB, a takiej program "
                          "nie wczytałby przy następnym uruchomieniu. Kanał pozostał bez zmian.")
        .arg(TreeFile::MaxFileSize / (1024 * 1024));
}

void ChannelTreeCommands::acRemoveTreeItemExecute()
{
    ChannelTreeModel& model = *m_page.model();
    ChannelNode* node = m_page.selectedNode();
    // The root cannot be removed, and nothing is removed during a synchronisation, which works on
    // the records.
    if (!node || node == model.tree().root() || m_session.busy())
        return;
    // Taken before the question is asked, so that a removal or move during the wait can be
    // noticed.
    const QPersistentModelIndex index = model.indexOf(node);
    const QString question = node->isChannel()
                                 ? QStringLiteral("Czy chcesz usunąć kanał ") + node->name + QStringLiteral("?")
                                 : windowtexts::removeGroupQuestion(node->name);
    if (MessageBox::question(m_window, appinfo::captionQuestion(), question) != QMessageBox::Yes)
        return;
    // The answer came after a wait: the node is looked up again, and a synchronisation started
    // meanwhile holds its records.
    node = model.node(index);
    if (!index.isValid() || !node || node == model.tree().root() || m_session.busy())
        return;

    // Model, records and stores first; the selection changes this causes are acted upon after.
    m_removing = true;
    // For each record the model hands over, a store on view is closed before its file is deleted,
    // so the pane does not keep a document whose file has gone. The GUID names the file: a record
    // with GUID "ab" has its store in "ab.xml".
    model.removeNode(node, [this](const TtvChannel& record) {
        if (m_pane.isStoreOnView(m_folders.dataFile(record.GUID + QStringLiteral(".xml"))))
            m_pane.channelStore().close();
        treeops::deleteItemStore(m_folders.data(), record.GUID);
    });
    // Sent while m_removing is still set: a directly connected receiver that changes the selection
    // does not set off ChannelShow::showSelected(), which returns early during a removal. Such a
    // receiver has to list the channel itself.
    emit removed();
    m_removing = false;
}
