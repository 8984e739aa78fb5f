#pragma once

#include "ChannelTree.h"
#include "OpmlReader.h"

#include <QString>
#include <QStringList>

#include <vector>

struct OpmlSkip
{
    QString address;
    QString reason;
};

// What an import adds, built apart from the tree on view: below staged's root, which stands for
// the group the import goes into, everything the file gives; nothing has touched the user's tree
// yet.
struct OpmlImport
{
    ChannelTree staged;
    int channels = 0;
    int groups = 0; // groups made from the file's outlines
    std::vector<OpmlSkip> skipped;

    bool addsNothing() const { return channels == 0; }
    // "Zaimportowano kanałów: N, grup: M. Pominięto: K."
    QString summaryText() const;
    // One line per skipped address: the address and why.
    QString skippedDetails() const;
};

namespace opml {

// The address as the download compares it: scheme and host without regard to case, a port that
// is the scheme's own left out, without a user name or password. Texts that are no address stay
// as they are.
QString addressKey(const QString& url);

// Feed outlines become channels with what the wizard gives a new channel (a new GUID, enabled,
// announced, "archive.jpg"; htmlUrl as the page link), named by text, else title, else the
// address. A feed: address means the http or https one it names, and a password written into an
// address moves into the record's user name and password. Outlines holding others become groups
// (a feed outline holding others keeps them below its channel, as the tree allows). Names are cut
// to the tree's limit. Addresses that are not http or https, longer than the record allows,
// already in existing, or repeated in the file, are skipped with the reason. When no channel is
// left, nothing is added (no empty groups either).
OpmlImport planImport(const OpmlDocument& document, const ChannelTree& existing);

// Why an import that would make the tree file larger than its load accepts is refused.
QString treeTooLargeText();

// The group an import goes into: the selected group, the selected channel's group, or the root
// when nothing (or nothing of this tree) is selected.
ChannelNode* importTarget(const ChannelTree& tree, ChannelNode* selected);

} // namespace opml
