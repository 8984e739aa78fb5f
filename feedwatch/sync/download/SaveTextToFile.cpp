#include "SaveTextToFile.h"

#include "SaveFileCommit.h"

#include <QSaveFile>

#include <utility>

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

QByteArray CrLfTextConverter::feed(QByteArrayView piece)
{
    QByteArray out;
    if (piece.isEmpty())
        return out;
    m_any = true;
    if (m_mode == Mode::Undecided) {
        m_head.append(piece);
        if (m_head.size() < 4)
            return out;
        // IsWideText looks at no more than the first four bytes.
        m_mode = IsWideText(m_head) ? Mode::Wide : Mode::Narrow;
        const QByteArray head = std::exchange(m_head, {});
        convert(head, out);
        return out;
    }
    convert(piece, out);
    return out;
}

QByteArray CrLfTextConverter::finish()
{
    QByteArray out;
    if (m_mode == Mode::Undecided) {
        if (m_head.isEmpty())
            return out;
        m_mode = IsWideText(m_head) ? Mode::Wide : Mode::Narrow;
        const QByteArray head = std::exchange(m_head, {});
        convert(head, out);
    }
    if (m_mode == Mode::Narrow && m_any && !m_endsInBreak) {
        out += "\r\n";
        m_endsInBreak = true;
    }
    return out;
}

void CrLfTextConverter::convert(QByteArrayView bytes, QByteArray& out)
{
    if (m_mode == Mode::Wide) {
        out.append(bytes);
        return;
    }
    out.reserve(out.size() + bytes.size() + bytes.size() / 16 + 2);
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        if (m_afterCr && *p == '\n') {
            m_afterCr = false;
            ++p;
            continue;
        }
        const char* q = p;
        while (q < end && *q != '\r' && *q != '\n')
            ++q;
        if (q > p) {
            out.append(p, q - p);
            m_afterCr = false;
            m_endsInBreak = false;
        }
        if (q == end)
            break;
        out += "\r\n";
        m_afterCr = *q == '\r';
        m_endsInBreak = true;
        p = q + 1;
    }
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
