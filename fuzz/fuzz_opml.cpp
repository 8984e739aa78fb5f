// OPML reading, import planning and writing: what an import would add, written out and read
// back, plans the same channels in the same groups.
#include "ChannelTree.h"
#include "FeedAddress.h"
#include "FuzzSupport.h"
#include "OpmlImport.h"
#include "OpmlReader.h"
#include "OpmlWriter.h"

#include <QDateTime>

namespace {

// Groups and channels in tree order with their depth; channels with their addresses. An export
// leaves user names out of addresses, so they are compared without them.
QString shape(const ChannelTree& tree)
{
    QString result;
    std::vector<std::pair<const ChannelNode*, int>> pending{{tree.root(), 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        for (auto it = node->children().rbegin(); it != node->children().rend(); ++it)
            pending.emplace_back(it->get(), depth + 1);
        result += QString::number(depth) + u' ' + QString::number(node->isChannel()) + node->name;
        if (const TtvChannel* record = node->record())
            result += u'<' + feedaddress::withoutUserInfo(record->url) + u'|' +
                      feedaddress::withoutUserInfo(record->link) + u'>';
        result += u'\n';
    }
    return result;
}

// Recursion is bounded by the reader's depth limit.
bool noUserInfo(const std::vector<OpmlOutline>& outlines)
{
    for (const OpmlOutline& outline : outlines) {
        if (feedaddress::withoutUserInfo(outline.xmlUrl) != outline.xmlUrl ||
            feedaddress::withoutUserInfo(outline.htmlUrl) != outline.htmlUrl || !noUserInfo(outline.children))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const OpmlDocument document = opml::read(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!document.ok)
        return 0;
    const OpmlImport first = opml::planImport(document, ChannelTree());
    if (first.channels != static_cast<int>(first.staged.records().size()))
        fuzz::broken("the channel count is not the records'");
    if (first.addsNothing() && first.staged.nodeCount() != 1)
        fuzz::broken("an import of no channel adds groups");

    const QByteArray written = opml::write(
        *first.staged.root(), [](const TtvChannel& record) { return record.link; },
        QDateTime(QDate(2026, 1, 5), QTime(6, 0), Qt::UTC));
    const OpmlDocument back = opml::read(written);
    if (!back.ok)
        fuzz::broken("a written document does not read back");
    if (!noUserInfo(back.outlines))
        fuzz::broken("a user name or password written into an exported address");
    const OpmlImport again = opml::planImport(back, ChannelTree());
    if (!again.skipped.empty())
        fuzz::broken("a written document skips what its import took");
    if (again.channels != first.channels || shape(again.staged) != shape(first.staged))
        fuzz::broken("a written document plans other channels");
    return 0;
}
