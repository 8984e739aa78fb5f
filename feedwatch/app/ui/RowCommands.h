#pragma once

#include <QObject>

class ChannelsPage;
class ItemActions;
class QString;
class QWidget;
class ReadingPane;
struct MainActions;

// The commands on the headers list's rows and on the page on view: the marks, the selection, the
// item's link, mail, print and export (ItemActions, itemActions), "Otwórz w nowym oknie", copying
// from the page and recommending the selected channel by mail.
class RowCommands : public QObject
{
    Q_OBJECT
public:
    RowCommands(QWidget& window, const MainActions& actions, ReadingPane& pane, const ChannelsPage& channels,
                const QString& dataFolder);

private:
    void acOpenInNewWindowExecute();
    void acChannelsSendChannelExecute();

    ReadingPane& m_pane;
    const ChannelsPage& m_channels;
    ItemActions* m_itemActions = nullptr;
};
