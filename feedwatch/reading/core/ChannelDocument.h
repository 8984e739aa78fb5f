#pragma once

#include "XmlDocument.h"

#include <QString>

// The item store of the channel on view (the main window's xmlDocument): parsed, its feed
// recognised, kept in memory while read marks change, and saved back to its own file.
class ChannelDocument
{
public:
    // Parses the file and recognises the feed; an ISO-8859-2 store is rewritten as windows-1250.
    // False with error when the file cannot be read or parsed (the document is then closed) or
    // when it is not shaped like a feed (it stays open, without items; see formatError()).
    bool open(const QString& path, QString* error = nullptr);
    // Opens the closed document's file again, parsed in pieces with idle run between them, so
    // that a big store keeps no window waiting. What idle lets happen comes first: when the
    // document was opened or pointed at another file meanwhile, the parse is dropped and false
    // returned.
    bool openAgain(const IdleCallback& idle);
    // Frees the document in later turns (see XmlDocument::releaseAside); the path stays, as with a
    // component whose Active flag is cleared.
    void close();

    bool isOpen() const { return !m_doc.isNull(); }
    const QString& path() const { return m_path; }
    // Why the open document is not a feed (an rss root without channel); empty otherwise.
    const QString& formatError() const { return m_formatError; }

    // The first item element, null when the feed has none or the document is closed.
    xmlNode* firstItem() const { return m_firstItem; }
    // "1.0" for RDF and every root other than rss, else the rss root's version attribute.
    const QString& version() const { return m_version; }

    // Writes the document to path() in the encoding its declaration names; never throws.
    bool save(QString* error = nullptr) const;

    XmlDocument& document() { return m_doc; }
    const XmlDocument& document() const { return m_doc; }

private:
    bool adopt(XmlDocument doc, QString* error);
    void forget();

    XmlDocument m_doc;
    QString m_path;
    QString m_formatError;
    QString m_version;
    xmlNode* m_firstItem = nullptr;
};
