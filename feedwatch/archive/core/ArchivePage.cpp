/*
 * Turns an archived record into an RSS item and writes it out as a page. Loading parses the
 * built-in document and copies its item into a detached template, which must exist before filling
 * or saving. Each fill overwrites that same template, and saving puts a copy of it into the
 * document, so the template stays usable for the next record.
 */
#include "ArchivePage.h"

namespace {

void setChildText(xmlNode* item, const char* name, const QString& text)
{
    xml::setTextContent(xml::childElementOrNew(item, name), text);
}

QString utf8(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes);
}

} // namespace

const char* ArchivePage::documentText()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<?xml-stylesheet type=\"text/xsl\" href=\"rss_xslt.xsl\"?>\n"
           "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" xmlns=\"http://purl.org/rss/1.0/\" "
           "xmlns:taxo=\"http://purl.org/rss/1.0/modules/taxonomy/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
           "xmlns:syn=\"http://purl.org/rss/1.0/modules/syndication/\" xmlns:admin=\"http://webns.net/mvcb/\">"
           "<item rdf:about=\"\" GUID=\"\"><title/><link/><description/><dc:creator/><dc:date/><unread>1</unread>"
           "<pubDate/></item></rdf:RDF>\n";
}

ArchivePage::ArchivePage() = default;

ArchivePage::~ArchivePage()
{
    // The template hangs outside the document tree, so freeing the document would not free it.
    if (m_template)
        xmlFreeNode(m_template);
}

bool ArchivePage::load(QString* error)
{
    m_doc = XmlDocument::fromBuffer(QByteArray(documentText()));
    xmlNode* root = m_doc.root();
    xmlNode* item = root ? xml::childElement(root, "item") : nullptr;
    if (!item) {
        if (error)
            *error = m_doc.errorString();
        return false;
    }
    if (m_template)
        xmlFreeNode(m_template);
    m_template = xmlDocCopyNode(item, m_doc.get(), 1);
    return m_template != nullptr;
}

xmlNode* ArchivePage::fill(const StoredRecord& record)
{
    if (!m_template)
        return nullptr;
    // Every field is set even when empty, or the previous record's text would show through; unread
    // and pubDate keep the values from the built-in document.
    setChildText(m_template, "title", archive::fromStoredForm(record.title));
    setChildText(m_template, "description", archive::fromStoredForm(record.description));
    setChildText(m_template, "dc:creator", archive::fromStoredForm(record.author));
    setChildText(m_template, "dc:date", utf8(record.date));
    setChildText(m_template, "link", utf8(record.link));
    xml::setAttribute(m_template, "GUID", utf8(record.guid));
    // The channel's data travels with the record: the page is complete after the channel is gone.
    setChildText(m_template, "sChannelLink", utf8(record.channelLink));
    // The built-in item has no channel elements, so the first fill adds them and later ones reuse
    // them.
    setChildText(m_template, "sChannelName", archive::fromStoredForm(record.channelName));
    setChildText(m_template, "sChannelImage", archive::fromStoredForm(record.channelImage));
    return m_template;
}

bool ArchivePage::save(const QString& path, QString* error)
{
    xmlNode* root = m_doc.root();
    xmlNode* old = root ? xmlFirstElementChild(root) : nullptr;
    if (!old || !m_template) {
        if (error)
            *error = QStringLiteral("the archive page has no item");
        return false;
    }
    // Copying before replacing means a failed copy leaves the document's item in place.
    xmlNode* copy = xmlDocCopyNode(m_template, m_doc.get(), 1);
    if (!copy)
        return false;
    xmlReplaceNode(old, copy);
    // xmlReplaceNode only unlinks the old item, so it is freed here.
    xmlFreeNode(old);
    return m_doc.saveToFile(path, error);
}
