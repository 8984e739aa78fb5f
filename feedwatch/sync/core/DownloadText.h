#pragma once

#include "XmlDocument.h"

#include <QByteArray>
#include <QString>

// The downloaded text as it goes into the merge: a declaration `<?xml version="1.0"?>` in front
// when the text has no "<?xml", the stylesheet instruction for rss_xslt.xsl right after the first
// "?>", line breaks made CR LF. A UTF-16 or UTF-32 body keeps its bytes and gets the additions in
// its own encoding: rewriting line-break bytes would corrupt it.
// A JSON Feed is first turned into the text of an RSS 2.0 document (feedAddress resolves its links).
QByteArray prepareDownloadedText(const QByteArray& bytes, const QString& feedAddress = {});
// prepareDownloadedText() applied to the file at path, in place.
bool prepareDownloadedFile(const QString& path, QString* error = nullptr, const QString& feedAddress = {});

// The download at tempPath parsed as prepareDownloadedText() would leave it, read in pieces and
// prepared on the way into the parser; the file stays as it is. A JSON Feed of more than maxItems
// items (when not negative) is refused with tooManyItems set, before its items are read.
XmlDocument parsePrepared(const QString& tempPath, const QString& feedAddress, const IdleCallback& idle,
                          ParseObserver* observer, QString& error, qsizetype maxItems = -1,
                          bool* tooManyItems = nullptr);
