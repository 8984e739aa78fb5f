/*
 * Turns the outlines of a read OPML document into a staged tree and a list of refused addresses.
 * planImport seeds a Planner with the address keys of the existing channels; the Planner then
 * walks the outlines depth first and adds the key of each feed it takes to the same set, so one
 * lookup finds repeats of either kind. The summary and detail texts are made from the finished
 * result.
 */
#include "OpmlImport.h"

#include "FeedAddress.h"
#include "RecordLimits.h"
#include "TreeFile.h"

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

std::unique_ptr<TtvChannel> newRecord(const feedaddress::Credentials& address, const QString& htmlUrl)
{
    auto record = std::make_unique<TtvChannel>();
    // Stored uncut: addChannel has already refused an address above MaxAddress. User name and
    // password have had no such check, so they are cut here.
    record->url = address.address;
    record->username = recordlimits::cut(address.userName, recordlimits::MaxUserName);
    record->password = recordlimits::cut(address.password, recordlimits::MaxPassword);
    // A page link that is too long becomes empty, has no host and fails the check; the channel is
    // then taken without a link.
    if (const QString link = recordlimits::address(feedaddress::withoutPassword(htmlUrl)); isWebAddress(QUrl(link)))
        record->link = link;
    record->image = QStringLiteral("archive.jpg");
    record->enabled = true;
    record->alerts = true;
    // 36 characters and two braces make 38, as many as TreeFile::read keeps of a GUID.
    record->GUID = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    return record;
}

struct Planner
{
    OpmlImport& result;
    QSet<QString> known; // address keys of the tree and of the channels taken so far
    // A subset of known, used only to choose which reason a repeated address is given.
    QSet<QString> fromFile;

    // Recursion is bounded by the reader's depth limit.
    void add(const std::vector<OpmlOutline>& outlines, ChannelNode* parent)
    {
        for (const OpmlOutline& outline : outlines) {
            ChannelNode* node = nullptr;
            if (outline.isFeed()) {
                // Null for a skipped feed; its children then go below parent instead of being
                // lost.
                node = addChannel(outline, parent);
            } else if (!outline.children.empty() || !outline.hasType) {
                // An outline with a type but neither children nor xmlUrl makes nothing, while one
                // without a type makes a group even when it is empty.
                node =
                    result.staged.addGroup(parent, cleanName(recordlimits::cut(outline.text, recordlimits::MaxName)));
                ++result.groups;
            }
            // A link or include outline is no group and no feed; its children still count.
            add(outline.children, node ? node : parent);
        }
    }

    ChannelNode* addChannel(const OpmlOutline& outline, ChannelNode* parent)
    {
        // A password in the address goes to the record's own fields, and never into a message.
        const feedaddress::Credentials address =
            feedaddress::takeCredentials(feedaddress::fromFeedScheme(outline.xmlUrl));
        const QString shown = feedaddress::withoutPassword(outline.xmlUrl);
        if (!isWebAddress(QUrl(address.address))) {
            result.skipped.push_back({shown, QStringLiteral("to nie jest adres http ani https")});
            return nullptr;
        }
        // Measured after the credentials were taken out, so a long password does not count against
        // the address.
        if (address.address.size() > recordlimits::MaxAddress) {
            result.skipped.push_back(
                {recordlimits::cut(shown, 80) + QStringLiteral("…"),
                 QStringLiteral("adres jest dłuższy niż %1 znaków").arg(recordlimits::MaxAddress)});
            return nullptr;
        }
        const QString key = addressKey(address.address);
        if (known.contains(key)) {
            result.skipped.push_back({shown, fromFile.contains(key)
                                                 ? QStringLiteral("ten adres występuje w pliku wcześniej")
                                                 : QStringLiteral("ten kanał już jest na liście kanałów")});
            return nullptr;
        }
        // Reached only by a feed that passed every check, so a refused address never blocks a
        // later one.
        known.insert(key);
        fromFile.insert(key);
        // Cleaned again: a cut can leave a space at the end.
        const QString name = cleanName(
            recordlimits::cut(outline.text.isEmpty() ? address.address : outline.text, recordlimits::MaxName));
        ++result.channels;
        return result.staged.addChannel(parent, name, newRecord(address, outline.htmlUrl));
    }
};

} // namespace

QString addressKey(const QString& url)
{
    QUrl parsed(url.trimmed());
    if (!parsed.isValid() || parsed.scheme().isEmpty())
        return url.trimmed();
    // The same feed whoever logs in: an export leaves user names out of its addresses.
    parsed.setUserInfo(QString());
    // QUrl keeps scheme and host in lower case already.
    if ((parsed.scheme() == QLatin1String("http") && parsed.port() == 80) ||
        (parsed.scheme() == QLatin1String("https") && parsed.port() == 443))
        parsed.setPort(-1);
    return parsed.toString(QUrl::FullyEncoded);
}

OpmlImport planImport(const OpmlDocument& document, const ChannelTree& existing)
{
    OpmlImport result;
    Planner planner{result, {}, {}};
    planner.known.reserve(static_cast<qsizetype>(existing.records().size()));
    for (const auto& record : existing.records())
        planner.known.insert(addressKey(record->url));
    planner.add(document.outlines, result.staged.root());
    // A file whose every feed was skipped (imported before, say) would leave only empty groups.
    if (result.channels == 0) {
        // The skipped list is kept, so the user can still be told why nothing was added.
        result.staged.clear();
        result.groups = 0;
    }
    return result;
}

QString treeTooLargeText()
{
    return QStringLiteral("lista kanałów byłaby większa niż %1 MB, a takiej program nie wczytałby przy następnym "
                          "uruchomieniu; lista kanałów pozostała bez zmian")
        .arg(TreeFile::MaxFileSize / (1024 * 1024));
}

ChannelNode* importTarget(const ChannelTree& tree, ChannelNode* selected)
{
    // Membership is asked before selected is dereferenced here, so a node of another tree leads to
    // the root and is not read.
    if (!selected || !tree.contains(selected))
        return tree.root();
    return selected->isChannel() ? selected->parent() : selected;
}

} // namespace opml
