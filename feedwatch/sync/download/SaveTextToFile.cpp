#include "SaveTextToFile.h"

#include "SaveFileCommit.h"


#include <algorithm>
#include <cstring>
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

void AppendWithCrLf(QByteArray& out, QByteArrayView bytes, bool& afterCr)
{
    // Written in place: every byte becomes at most two.
    const qsizetype start = out.size();
    out.resize(start + 2 * bytes.size());
    char* to = out.data() + start;
    const char* text = bytes.data();
    const char* const end = text + bytes.size();
    while (text < end) {
        const char* lineBreak = std::find_if(text, end, [](char c) { return c == '\r' || c == '\n'; });
        if (lineBreak != text) {
            std::memcpy(to, text, static_cast<size_t>(lineBreak - text));
            to += lineBreak - text;
            afterCr = false;
        }
        if (lineBreak == end)
            break;
        if (*lineBreak == '\r' || !afterCr) {
            *to++ = '\r';
            *to++ = '\n';
        }
        afterCr = *lineBreak == '\r';
        text = lineBreak + 1;
    }
    out.truncate(to - out.constData());
}

QByteArray ToCrLfText(const QByteArray& bytes)
{
    if (bytes.isEmpty() || IsWideText(bytes))
        return bytes;
    QByteArray text;
    bool afterCr = false;
    AppendWithCrLf(text, bytes, afterCr);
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
    const qsizetype before = out.size();
    AppendWithCrLf(out, bytes, m_afterCr);
    // Only a line break is written as CR LF; an LF that completed a CR writes nothing.
    if (out.size() > before)
        m_endsInBreak = out.endsWith("\r\n");
}

bool SaveTextToFile(const QString& fileName, const QByteArray& bytes)
{
    return SaveBytesToFile(fileName, ToCrLfText(bytes));
}
