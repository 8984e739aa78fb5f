#pragma once

#include "OwnerDrawnTabWidget.h"

class ArchiveTab;
class ChannelTree;
class ChannelsPage;
class QLabel;
struct MainActions;

// The window's left side (pcLeftPanel): the "Kanały informacyjne" tab with the channel tree and
// the "Archiwum" tab with the archived channels. lbName, hidden, holds the caption of the tab on top.
class LeftPanel : public OwnerDrawnTabWidget
{
    Q_OBJECT
public:
    LeftPanel(ChannelTree& tree, const MainActions& actions, QWidget* parent = nullptr);

    ChannelsPage* channels() const { return m_channels; }
    ArchiveTab* archiveTab() const { return m_archiveTab; }
    bool showsArchive() const;
    // The list on the tab on top: the channel tree or the archived channels.
    QWidget* currentList() const;
    // The archive's tab on top without telling currentChanged: the caller lists what it shows.
    void showArchiveQuietly();

private:
    void nameCurrentTab();

    ChannelsPage* m_channels = nullptr;
    ArchiveTab* m_archiveTab = nullptr;
    QLabel* lbName = nullptr;
};
