#pragma once

#include "ArchiveRecord.h"
#include "XmlDocument.h"

#include <QString>

// xmlArchiveSchema: the RSS 1.0 document with one item that an archived record is shown in, and
// the item template filled anew for each record (what GetItemNode gives in archive mode).
class ArchivePage
{
public:
    ArchivePage();
    ~ArchivePage();
    ArchivePage(const ArchivePage&) = delete;
    ArchivePage& operator=(const ArchivePage&) = delete;

    // Parses the document and takes the template; false when either fails.
    bool load(QString* error = nullptr);

    // Fills the template from the record (texts in stored form shown with their double quotes)
    // and returns it; null before load().
    xmlNode* fill(const StoredRecord& record);
    xmlNode* itemTemplate() const { return m_template; }

    // Puts a copy of the template in place of the document's item and writes the document.
    bool save(const QString& path, QString* error = nullptr);

    static const char* documentText();

private:
    XmlDocument m_doc;
    xmlNode* m_template = nullptr;
};
