#include "SaveTextToFile.h"

#include "SaveFileCommit.h"

#include <QSaveFile>

bool IsWideText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return true; // UTF-16 either way, and UTF-32 little-endian (FF FE 00 00)
    if (bytes.startsWith(QByteArrayView("\0\0\xFE\xFF", 4)))
        return true;
    // No mark: an XML document starts with '<', so a NUL byte beside it gives the width away.
    if (bytes.size() < 4)
        return false;
    const char* b = bytes.constData();
    return (b[0] == '<' && b[1] == '\0') || (b[0] == '\0' && b[1] == '<') ||
           (b[0] == '\0' && b[1] == '\0' && b[2] == '\0' && b[3] == '<');
}

QByteArray ToCrLfText(const QByteArray& bytes)
{
    if (bytes.isEmpty() || IsWideText(bytes))
        return bytes;
    QByteArray text;
    text.reserve(bytes.size() + bytes.size() / 16 + 2);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c == '\r') {
            text += "\r\n";
            if (i + 1 < bytes.size() && bytes.at(i + 1) == '\n')
                ++i;
        } else if (c == '\n') {
            text += "\r\n";
        } else {
            text += c;
        }
    }
    if (!text.endsWith("\r\n"))
        text += "\r\n";
    return text;
}

bool SaveTextToFile(const QString& fileName, const QByteArray& bytes)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = ToCrLfText(bytes);
    if (file.write(text) != text.size()) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    return CommitSaveFile(file);
}
