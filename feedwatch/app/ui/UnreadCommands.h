#pragma once

#include "TfmFindFrm.h"

#include <QObject>
#include <QString>
#include <QStringList>

class ChannelNode;
class QAction;
class TfmMainFrm;

// Reading at speed: the unread counts the channel tree shows, kept in step with the stores and
// with the list on view, and the commands that use them: "Oznacz kanał jako przeczytany",
// "Oznacz wszystkie kanały jako przeczytane", "Następna nieprzeczytana" and the search of every
// channel's store.
class UnreadCommands : public QObject
{
    Q_OBJECT
public:
    explicit UnreadCommands(TfmMainFrm& window);

    QAction* acMarkChannelRead = nullptr;
    QAction* acMarkAllRead = nullptr;
    QAction* acNextUnread = nullptr;

    // The counts of every store, read off the main thread; the tree is usable meanwhile.
    void countAll();
    // A synchronisation replaced the channel's store with one of unreadItems unread items.
    void storeCounted(const QString& guid, int unreadItems);
    // The rows of the list changed (marks, a new listing): its channel's count follows, once per
    // turn of the event loop however many rows changed.
    void listChanged();

    void updateActions();

    static QString markAllQuestion();

    // "Przeszukuj wszystkie kanały": lists the items found; the one opened is shown in its channel.
    void searchAllChannels(TfmFindFrm::Field field, const QString& text);

private:
    void acMarkChannelReadExecute();
    void acMarkAllReadExecute();
    void acNextUnreadExecute();
    void markRead(const QStringList& guids);
    void countOnView();
    // An unread item anywhere "Następna nieprzeczytana" could go to.
    bool anythingUnread() const;
    // Puts the channel on view through the tree, as a click would; false when it is not there
    // afterwards.
    bool showChannel(const QString& guid);

    TfmMainFrm& m_window;
    bool m_countQueued = false;
};
