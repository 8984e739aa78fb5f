#pragma once

#include <QWidget>

class ChannelNode;
class ChannelTree;
class ChannelTreeModel;
class QMenu;
class QTreeView;
struct MainActions;

// The "Kanały informacyjne" tab: the buttons over the channel tree and the tree itself. It says
// when the user chose a node; what is shown for it is the window's.
class ChannelsPage : public QWidget
{
    Q_OBJECT
public:
    ChannelsPage(ChannelTree& tree, const MainActions& actions, QWidget* parent = nullptr);

    QTreeView* view() const { return tvChannels; }
    ChannelTreeModel* model() const { return m_model; }
    ChannelNode* selectedNode() const;
    void selectNode(ChannelNode* node);
    void setContextMenu(QMenu* menu);

signals:
    // A press on a node, even one selected already, or a new current node the press did not make.
    void chosen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ChannelTreeModel* m_model = nullptr;
    QTreeView* tvChannels = nullptr;
    QMenu* mnChannelsAdd = nullptr;
    bool m_press = false;
};
