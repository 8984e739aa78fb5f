/*
 * Turns a parsed outline document into a staged channel tree, leaving the existing tree unchanged.
 * planImport first collects the address keys of the existing records, then Planner walks the
 * outlines depth first, adding groups and channels to the staged tree and noting a reason for each
 * feed it leaves out. The counters and the skip list filled on that walk are what the summary and
 * detail texts are made from.
 */
#include "OpmlImport.h"

#include <QFileInfo>
#include <QSet>
#include <QUrl>
#include <QUuid>

#include <memory>

QString OpmlImport::summaryText() const
{
    return QStringLiteral("Zaimportowano kanałów: %1, grup: %2. Pominięto: %3.")
        .arg(channels)
        .arg(groups)
        .arg(skipped.size());
}

QString OpmlImport::skippedDetails() const
{
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(skipped.size()));
    for (const OpmlSkip& skip : skipped)
        lines.append(skip.address + QStringLiteral(" — ") + skip.reason);
    return lines.join(QLatin1Char('\n'));
}

namespace opml {

namespace {

bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// The address is stored as the file wrote it, not as its key. A page link that is no web address
// is left out without a skip entry, and the channel is still made.
std::unique_ptr<TtvChannel> newRecord(const QString& address, const QString& htmlUrl)
{
    auto record = std::make_unique<TtvChannel>();
    record->url = address;
    if (isWebAddress(QUrl(htmlUrl)))
        record->link = htmlUrl;
    record->image = QStringLiteral("archive.jpg");
    record->enabled = true;
    record->alerts = true;
    record->GUID = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    return record;
}

struct Planner
{
    // Refers to planImport's local result, so a planner must not outlive that call.
    OpmlImport& result;
    QSet<QString> known; // address keys of the tree and of the channels taken so far
    // The part of known that this import added; it decides which of the two duplicate reasons is
    // given.
    QSet<QString> fromFile;

    // Recursion is bounded by the reader's depth limit.
    void add(const std::vector<OpmlOutline>& outlines, ChannelNode* parent)
    {
        for (const OpmlOutline& outline : outlines) {
            // Stays null for a skipped feed, so the outlines below it move up to the parent
            // instead of being lost.
            ChannelNode* node = nullptr;
            if (outline.isFeed()) {
                node = addChannel(outline, parent);
            } else if (!outline.children.empty() || !outline.hasType) {
                // Reached by an untyped outline, even an empty one, and by a typed one that has
                // children; a typed outline without children adds no node.
                node = result.staged.addGroup(parent, outline.text);
                ++result.groups;
            }
            // A link or include outline is no group and no feed; its children still count.
            add(outline.children, node ? node : parent);
        }
    }

    ChannelNode* addChannel(const OpmlOutline& outline, ChannelNode* parent)
    {
        const QUrl url(outline.xmlUrl);
        if (!isWebAddress(url)) {
            result.skipped.push_back({outline.xmlUrl, QStringLiteral("to nie jest adres http ani https")});
            return nullptr;
        }
        const QString key = addressKey(outline.xmlUrl);
        if (known.contains(key)) {
            result.skipped.push_back({outline.xmlUrl, fromFile.contains(key)
                                                          ? QStringLiteral("ten adres występuje w pliku wcześniej")
                                                          : QStringLiteral("ten kanał już jest na liście kanałów")});
            return nullptr;
        }
        // Recorded before the children are walked, so a nested outline repeating its parent's
        // address is skipped as a duplicate.
        known.insert(key);
        fromFile.insert(key);
        const QString name = outline.text.isEmpty() ? outline.xmlUrl : outline.text;
        ++result.channels;
        return result.staged.addChannel(parent, name, newRecord(outline.xmlUrl, outline.htmlUrl));
    }
};

} // namespace

QString addressKey(const QString& url)
{
    QUrl parsed(url.trimmed());
    if (!parsed.isValid() || parsed.scheme().isEmpty())
        return url.trimmed();
    // QUrl keeps scheme and host in lower case already.
    if ((parsed.scheme() == QLatin1String("http") && parsed.port() == 80) ||
        (parsed.scheme() == QLatin1String("https") && parsed.port() == 443))
        parsed.setPort(-1);
    return parsed.toString(QUrl::FullyEncoded);
}

QString importGroupName(const OpmlDocument& document, const QString& filePath)
{
    if (!document.title.isEmpty())
        return document.title;
    return cleanName(QFileInfo(filePath).completeBaseName());
}

OpmlImport planImport(const OpmlDocument& document, const QString& groupName, const ChannelTree& existing)
{
    OpmlImport result;
    result.staged.root()->name = groupName;
    Planner planner{result, {}, {}};
    planner.known.reserve(static_cast<qsizetype>(existing.records().size()));
    // These keys stay out of fromFile, which is how a channel already in the tree is told from a
    // repeat within the file.
    for (const auto& record : existing.records())
        planner.known.insert(addressKey(record->url));
    planner.add(document.outlines, result.staged.root());
    // A file whose every feed was skipped (imported before, say) would leave only empty groups.
    if (result.channels == 0) {
        result.staged.clear();
        result.staged.root()->name = groupName;
        // The skip list is kept, so the user can still be told why nothing was added.
        result.groups = 0;
    }
    return result;
}

} // namespace opml
