/*
 * Finds the feeds a web page advertises by parsing it leniently as HTML and walking the links in
 * its head. discoverFeeds locates the head, settles the base address, then passes each link
 * through tests on its type, rel and address before adding it to the result. A page without a
 * usable head gives an empty list, not an error. looksLikeHtml is a separate, cheap test on raw
 * bytes that needs no parsing.
 */
#include "FeedDiscovery.h"

#include "QuietXmlErrors.h"
#include "XmlDocument.h"

#include <libxml/HTMLparser.h>

#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

// A page's head is near its start; what lies beyond this is not read.
constexpr qsizetype MaxPageBytes = 4 * 1024 * 1024;

bool isFeedType(const QString& type)
{
    return type == QLatin1String("application/rss+xml") || type == QLatin1String("application/rdf+xml") ||
           type == QLatin1String("application/atom+xml") || type == QLatin1String("application/feed+json");
}

bool hasAlternateRel(const QString& rel)
{
    // rel is a list of tokens in any case: "Alternate  home" splits into "alternate" and "home"
    // and matches, while "alternates" does not.
    const QStringList tokens = rel.toLower().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    return tokens.contains(QStringLiteral("alternate"));
}

const xmlNode* findElement(const xmlNode* first, const char* name)
{
    // Looks along one sibling level only and never descends, so the caller picks the level by the
    // node it passes in.
    for (const xmlNode* node = first; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && strcasecmp(xml::chars(node->name), name) == 0)
            return node;
    }
    return nullptr;
}

} // namespace

bool looksLikeHtml(const QByteArray& body)
{
    const QByteArray head = body.left(1024).toLower();
    return head.contains("<!doctype html") || head.contains("<html");
}

QList<DiscoveredFeed> discoverFeeds(const QByteArray& page, const QUrl& pageUrl)
{
    QList<DiscoveredFeed> feeds;
    QuietXmlErrors();
    // The cap also keeps the size within the int that the parser call takes.
    const QByteArray bytes = page.left(MaxPageBytes);
    xml::DocPtr doc(htmlReadMemory(bytes.constData(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                   HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER));
    if (!doc)
        return feeds;
    const xmlNode* html = findElement(doc->children, "html");
    // Without an html element the head is looked for at the top level of the document.
    const xmlNode* head = findElement(html ? html->children : doc->children, "head");
    if (!head)
        return feeds;

    QUrl base = pageUrl;
    if (const xmlNode* baseElement = findElement(head->children, "base")) {
        const QString href = xml::attributeAnyCase(baseElement, "href").trimmed();
        if (!href.isEmpty())
            base = pageUrl.resolved(QUrl(href));
    }
    for (const xmlNode* node = head->children; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE || strcasecmp(xml::chars(node->name), "link") != 0)
            continue;
        // Parameters are cut off before the comparison: "Application/RSS+XML; charset=utf-8"
        // becomes "application/rss+xml".
        const QString type =
            xml::attributeAnyCase(node, "type").trimmed().toLower().section(QLatin1Char(';'), 0, 0).trimmed();
        if (!hasAlternateRel(xml::attributeAnyCase(node, "rel")) || !isFeedType(type))
            continue;
        const QString href = xml::attributeAnyCase(node, "href").trimmed();
        if (href.isEmpty())
            continue;
        const QUrl url = base.resolved(QUrl(href));
        if (!url.isValid() || url.host().isEmpty() ||
            (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
            continue;
        // Compared after resolving, so a relative and an absolute href for one address count as
        // the same feed; the first one's title and type stay.
        const bool known =
            std::any_of(feeds.cbegin(), feeds.cend(), [&url](const DiscoveredFeed& f) { return f.url == url; });
        if (!known)
            feeds.append({url, xml::attributeAnyCase(node, "title").simplified(), type});
    }
    return feeds;
}
