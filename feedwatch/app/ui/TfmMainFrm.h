#pragma once

#include "BaseFolder.h"
#include "BaseFolderLock.h"
#include "ChannelTree.h"
#include "PasswordVault.h"
#include "StartupOptions.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <memory>

class ChannelTreeModel;
class QLabel;
class QProgressBar;
class QSplitter;
class QTabWidget;
class QTimer;
class QTreeView;
class QTreeWidget;

// The main window: owns the channel tree, its record list and the state shared by the
// subsystems; the algorithms live in the core libraries it calls.
class TfmMainFrm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfmMainFrm(const StartupOptions& options, QWidget* parent = nullptr);
    ~TfmMainFrm() override;

    // False when a creation step ended the program; the window must then never be shown.
    bool created() const { return m_created; }

    const BaseFolder& baseFolder() const { return m_folders; }
    ChannelTree& channelTree() { return m_tree; }
    const QString& channelsListUrl() const { return m_channelsListUrl; }
    int sortColumn() const { return m_sortColumn; }
    bool sortDescending() const { return m_sortDescending; }
    QTimer* updatesTimer() const { return tmUpdates; }

    // The saving step of every close request: each stage guarded on its own.
    void SaveState();

    static QString baseFolderBusyText();

    QString statusText(int panel) const;
    void setStatusText(int panel, const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool create(const StartupOptions& options);
    void createWidgets();
    void createStatusBar();
    bool chooseFolders(const StartupOptions& options);
    bool lockBaseFolder();
    bool loadChannelTree();
    void readSettings();
    void writeCloseKeys();
    void applySortImages();

    StartupOptions m_options;
    BaseFolder m_folders;
    std::unique_ptr<BaseFolderLock> m_lock;
    PasswordVault m_vault;
    ChannelTree m_tree;
    bool m_created = false;

    QString m_channelsListUrl;
    int m_sortColumn = 0;
    bool m_sortDescending = false;
    int m_lastShownChannel = -1;
    int m_lastShownHeader = -1;
    int m_lastShownArchiveChannel = -1;
    QStringList m_newItemTitles;
    QStringList m_newItemChannels;
    bool m_dontShow = false; // held here until the progress dialog owns cbDontShow

    ChannelTreeModel* m_treeModel = nullptr;
    QTabWidget* pcLeftPanel = nullptr;
    QLabel* lbName = nullptr;
    QTreeView* tvChannels = nullptr;
    QTreeWidget* lvHeaders = nullptr;
    QSplitter* m_leftSplitter = nullptr;
    QSplitter* m_rightSplitter = nullptr;
    QLabel* m_statusPanels[3] = {};
    QProgressBar* pbDownloadProgress = nullptr;
    QTimer* tmUpdates = nullptr;
};
