#pragma once

#include <QByteArray>
#include <QString>

// True when the bytes are UTF-16 or UTF-32 text: a byte-order mark, or an XML document whose first
// character '<' is stored in 2 or 4 bytes. Such text must not have its LF bytes rewritten.
bool IsWideText(const QByteArray& bytes);

// Every line break (CR, LF or CR LF) becomes CR LF and a last line without one gets it; wide text
// and empty text come back unchanged.
QByteArray ToCrLfText(const QByteArray& bytes);

// Writes ToCrLfText(bytes) to fileName, replacing it as a whole or not at all.
bool SaveTextToFile(const QString& fileName, const QByteArray& bytes);
