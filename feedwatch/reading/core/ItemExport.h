#pragma once

#include <QString>

// The files an export writes, from the name the user typed in the save dialog.
struct ExportNames
{
    QString exportName; // the XML file
    QString styleName;  // the style sheet copy beside it: exportName + ".xsl"
    QString styleRef;   // styleName without its folder, as the exported file refers to it
};

// A name that does not contain ".xml" anywhere (case counts) gets ".xml" appended:
// news -> news.xml, news.XML -> news.XML.xml, a.xml.txt stays.
ExportNames exportNames(const QString& chosen);

// The name of the working style sheet that item pages and archive pages refer to.
QString workingStyleSheetName();

// The channel branch: a separate copy of the item store at storePath (never the document on view),
// with every node from the first item on removed unless its GUID attribute is guid, and the first
// child of the items' parent removed as well (an RSS 1.0 channel element, the first child of an RSS
// 2.0 channel). References to the working style sheet point to styleRef. Written to exportName in
// the encoding the declaration names. False with error when reading, transforming or writing fails;
// a file written before the failure stays.
bool exportChannelItem(const QString& storePath, const QString& guid, const QString& exportName,
                       const QString& styleRef, QString* error = nullptr);

// The archive branch: the archive page at pagePath read as text, every reference to the working style
// sheet pointed to styleRef, written to exportName with CR LF line ends.
bool exportArchivePage(const QString& pagePath, const QString& exportName, const QString& styleRef,
                       QString* error = nullptr);

// The style sheet beside the export: any old file at styleName is deleted, then the working style
// sheet is copied there. A copy never overwrites, so an old file that could not be deleted stays.
// Failures are not reported; the result says whether the copy is there.
bool copyExportStyleSheet(const QString& workingStyleSheet, const QString& styleName);
