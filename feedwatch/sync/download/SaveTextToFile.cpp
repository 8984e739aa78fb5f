/*
 * Rewrites narrow text with CR LF line breaks, either as a whole buffer or piece by piece, and
 * lets wide text through untouched. The converter settles its mode once, from the first bytes, and
 * carries its state from one feed() to the next. finish() has to come last, as it releases a head
 * still held back and adds the closing break.
 */
#include "SaveTextToFile.h"

#include "SaveFileCommit.h"
#include "TextEncoding.h"

#include <algorithm>
#include <cstring>
#include <utility>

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
        // With pieces "ab" and "cde" the first call returns nothing and the second converts all
        // five bytes together.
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
        // A second finish() therefore adds no further break.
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
    // After "a\r", a piece of just "\n" adds nothing, so m_endsInBreak must keep its earlier true.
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
