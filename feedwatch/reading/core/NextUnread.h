#pragma once

#include <QList>
#include <QString>

// A channel in tree order with its unread count, as the tree shows it.
struct ChannelUnread
{
    QString guid;
    int unread = 0;
};

struct NextUnread
{
    enum class Kind { None, Row, Channel };
    Kind kind = Kind::None;
    int row = -1; // Row: the row of the list on view, in list order
    QString guid; // Channel: the channel to open; its first unread row is the one to show
};

// "Następna nieprzeczytana": the next unread row after current (-1: none selected) in the list on
// view; else the next channel after the one on view (tree order) with unread items, wrapping
// round to the first; else, once round, an unread row above current. The list on view answers for
// its own channel, whatever its count says. onView is empty when no channel is listed.
NextUnread chooseNextUnread(const QList<bool>& rowsUnread, int current, const QList<ChannelUnread>& channels,
                            const QString& onView);
