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

// What an import adds, built apart from the tree on view: staged's root is the new group with
// everything the file gives below it; nothing has touched the user's tree yet.
struct OpmlImport
{
    ChannelTree staged;
    int channels = 0;
    int groups = 0; // groups made from the file's outlines; the new top group is not counted
    std::vector<OpmlSkip> skipped;

    bool addsNothing() const { return channels == 0; }
    // "Zaimportowano kanałów: N, grup: M. Pominięto: K."
    QString summaryText() const;
    // One line per skipped address: the address and why.
    QString skippedDetails() const;
};

namespace opml {

// The address as the download compares it: scheme and host without regard to case, a port that
// is the scheme's own left out. Texts that are no address stay as they are.
QString addressKey(const QString& url);

// The new top group's name: the file's head/title, else the file name without its extension.
QString importGroupName(const OpmlDocument& document, const QString& filePath);

// Feed outlines become channels with what the wizard gives a new channel (a new GUID, enabled,
// announced, "archive.jpg", no credentials; htmlUrl as the page link), named by text, else title,
// else the address. Outlines holding others become groups (a feed outline holding others keeps
// them below its channel, as the tree allows). Addresses that are not http or https, or already
// in existing, or repeated in the file, are skipped with the reason. When no channel is left,
// nothing is added (no empty groups either).
OpmlImport planImport(const OpmlDocument& document, const QString& groupName, const ChannelTree& existing);

} // namespace opml
