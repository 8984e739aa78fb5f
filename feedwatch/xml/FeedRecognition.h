#pragma once

#include "XmlDocument.h"

#include <QString>

// Tells the feed's family and finds its first item. Version: the root's `version` attribute for a
// root named "rss" (empty when missing), "1.0" for every other root (RDF and the rest).
// A document declared as ISO-8859-2 is first rewritten to filePath as windows-1250 (UTF-8 when
// that cannot be written), characters unchanged.
// Fails (false, error set) for an `rss` root without `channel` and when the rewrite cannot be saved;
// a feed without items is no failure: firstItem is then null.
bool RecognizeFeed(XmlDocument& doc, const QString& filePath, xmlNode*& firstItem, QString& version,
                   QString* error = nullptr);

// The same finding without the rewrite: the document and its file are left as they are, so it
// may run on any thread.
bool FindFirstItem(const XmlDocument& doc, xmlNode*& firstItem, QString& version, QString* error = nullptr);
