#pragma once

#include <QString>

// What the reading pane shows, as one value: where its rows come from, which channel, the row
// whose page is on view and the keyword the rows were listed with. Asked after every wait
// instead of a node, row or path remembered from before it.
struct OnView
{
    enum class Source { None, Channel, Archive };

    Source source = Source::None;
    QString channel; // the channel's GUID; in the archive the archived channel's, empty for all
    QString row;     // GUID of the row whose page is shown; empty while none is
    QString filter;  // the keyword the rows were listed with; empty: all rows

    // The list shows this channel's store (not archive rows, not another channel).
    bool showsChannel(const QString& guid) const
    {
        return source == Source::Channel && !guid.isEmpty() && channel.compare(guid, Qt::CaseInsensitive) == 0;
    }
    bool operator==(const OnView&) const = default;
};
