/*
 * Looks for the next unread item in three passes, returning at the first hit; a current row that
 * is itself the only unread one gives None.
 */
#include "NextUnread.h"

#include <algorithm>

NextUnread chooseNextUnread(const QList<bool>& rowsUnread, int current, const QList<ChannelUnread>& channels,
                            const QString& onView)
{
    NextUnread next;
    const int rows = static_cast<int>(rowsUnread.size());
    // At -1 the first pass covers the whole list and the last none; a row past the end turns that
    // round.
    current = std::clamp(current, -1, rows);
    for (int row = current + 1; row < rows; ++row) {
        if (rowsUnread[row]) {
            next.kind = NextUnread::Kind::Row;
            next.row = row;
            return next;
        }
    }
    const int count = static_cast<int>(channels.size());
    int start = -1;
    for (int i = 0; i < count && !onView.isEmpty(); ++i) {
        if (channels[i].guid == onView) {
            start = i;
            break;
        }
    }
    for (int step = 1; step <= count; ++step) {
        // With three channels and start 2, step 1 gives index 0; an unknown channel leaves start
        // at -1, which also begins at 0.
        const ChannelUnread& channel = channels[(start + step + count) % count];
        if (channel.guid != onView && channel.unread > 0) {
            next.kind = NextUnread::Kind::Channel;
            next.guid = channel.guid;
            return next;
        }
    }
    for (int row = 0; row < current; ++row) {
        if (rowsUnread[row]) {
            next.kind = NextUnread::Kind::Row;
            next.row = row;
            return next;
        }
    }
    return next;
}
