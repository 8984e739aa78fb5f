/*
 * Decides where a parsed feed keeps its items and hands back the first one. RecognizeFeed first
 * has the document's encoding repaired, which may rewrite the file, and then leaves the search to
 * FindFirstItem, which only reads. Both clear their outputs before anything can fail.
 */
#include "FeedRecognition.h"

namespace {

bool fail(QString* error, const QString& text)
{
    // Callers may pass a null error; the constant false lets them report and return in one
    // statement.
    if (error)
        *error = text;
    return false;
}

// Channels declared as ISO-8859-2 are really written in windows-1250, its superset.
bool repairEncoding(XmlDocument& doc, const QString& filePath, QString* error)
{
    if (doc.encoding().toLower() != QLatin1String("iso-8859-2"))
        return true;
    doc.setEncoding(QStringLiteral("windows-1250"));
    if (doc.saveToFile(filePath))
        return true;
    doc.setEncoding(QStringLiteral("UTF-8"));
    QString saveError;
    // Only this second attempt's error is reported; a failed windows-1250 save just leads here.
    if (doc.saveToFile(filePath, &saveError))
        return true;
    return fail(error, QStringLiteral("cannot rewrite the ISO-8859-2 document: %1").arg(saveError));
}

xmlNode* firstSiblingNamed(xmlNode* node, const char* name)
{
    for (; node; node = node->next) {
        if (xml::hasQualifiedName(node, name))
            return node;
    }
    return nullptr;
}

} // namespace

bool RecognizeFeed(XmlDocument& doc, const QString& filePath, xmlNode*& firstItem, QString& version, QString* error)
{
    firstItem = nullptr;
    version.clear();
    xmlNode* root = doc.root();
    if (!root)
        return fail(error, QStringLiteral("no document"));
    if (!repairEncoding(doc, filePath, error))
        return false;
    return FindFirstItem(doc, firstItem, version, error);
}

bool FindFirstItem(const XmlDocument& doc, xmlNode*& firstItem, QString& version, QString* error)
{
    firstItem = nullptr;
    version.clear();
    xmlNode* root = doc.root();
    if (!root)
        return fail(error, QStringLiteral("no document"));
    const bool isRss = xml::hasQualifiedName(root, "rss");
    version = isRss ? xml::attribute(root, "version") : QStringLiteral("1.0");
    // An rss root that states version 1.0 also takes this branch: items are then sought beside the
    // channel, as direct children of the root.
    if (version == QLatin1String("1.0")) {
        firstItem = firstSiblingNamed(root->children, "item");
        return true;
    }
    xmlNode* channel = firstSiblingNamed(root->children, "channel");
    if (!channel)
        return fail(error, QStringLiteral("rss without channel"));
    // Any other version, even an empty one, has its items inside the channel.
    firstItem = xml::childElementByAnyName(channel, "item");
    return true;
}
