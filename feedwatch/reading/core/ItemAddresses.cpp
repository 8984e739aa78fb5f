#include "ItemAddresses.h"

#include "FeedText.h"
#include "XmlBase.h"
#include "XmlDocument.h"

#include <QUrl>

namespace {

// The first child of that local name with text, as the item's page chooses it.
const xmlNode* childWithText(const xmlNode* item, const char* name)
{
    for (const xmlNode* child = item ? item->children : nullptr; child; child = child->next) {
        if (xml::hasLocalName(child, name) && !xml::textContent(child).trimmed().isEmpty())
            return child;
    }
    return nullptr;
}

QString text(const QUrl& url)
{
    return url.isEmpty() ? QString() : url.toString(QUrl::FullyEncoded);
}

// The xml:base in force at node if it is a web address (a feed's file: base is none).
QUrl webBase(const xmlNode* node, const QUrl& feed)
{
    const std::optional<QUrl> base = xmlBaseInForce(node, feed);
    return base ? webLink({}, base->toString(QUrl::FullyEncoded)) : QUrl();
}

QUrl resolvedLink(const xmlNode* link, const QUrl& feed)
{
    if (!link)
        return {};
    const QUrl base = webBase(link, feed);
    return webLink(base.isEmpty() ? feed : base, xml::textContent(link));
}

} // namespace

ItemAddresses itemAddresses(const xmlNode* item, const QString& feedAddress)
{
    if (!xml::isElement(item))
        return {};
    const QUrl feed(feedAddress.trimmed());
    const QUrl link = resolvedLink(childWithText(item, "link"), feed);
    const xmlNode* description = childWithText(item, "description");
    QUrl base = webBase(description ? description : item, feed);
    if (base.isEmpty())
        base = link.isEmpty() ? webLink({}, feed.toString(QUrl::FullyEncoded)) : link;
    return {text(link), text(base)};
}

QString itemLink(const xmlNode* item, const QString& feedAddress)
{
    if (!xml::isElement(item))
        return {};
    const xmlNode* link = childWithText(item, "link");
    const QString stored = link ? xml::textContent(link).trimmed() : QString();
    // A whole address goes out as the feed wrote it.
    if (!QUrl(stored).isRelative())
        return stored;
    const QUrl resolved = resolvedLink(link, QUrl(feedAddress.trimmed()));
    return resolved.isEmpty() ? stored : text(resolved);
}
