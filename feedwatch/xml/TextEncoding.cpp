/*
 * Works out from the first bytes of a body how wide its code units are and which 8-bit encoding it
 * declares, and converts line breaks. ByteOrder links the functions: byteOrderOf fills it, and
 * encodeAscii and indexOfUnit use it to build a search string and find it in wide text without
 * decoding. Only the line-break conversion carries state, which its caller keeps between pieces.
 */
#include "TextEncoding.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cstring>

namespace {

// The length is passed in because some patterns contain zero bytes, where strlen would stop.
bool startsWith(QByteArrayView bytes, const char* prefix, qsizetype length)
{
    return bytes.size() >= length && std::equal(prefix, prefix + length, bytes.data());
}

} // namespace

ByteOrder byteOrderOf(QByteArrayView bytes)
{
    if (startsWith(bytes, "\xEF\xBB\xBF", 3))
        return {1, false, 3};
    if (startsWith(bytes, "\x00\x00\xFE\xFF", 4))
        return {4, true, 4};
    // Must come before the two-byte marks: FF FE 00 00 also begins with the UTF-16 mark FF FE.
    if (startsWith(bytes, "\xFF\xFE\x00\x00", 4))
        return {4, false, 4};
    if (startsWith(bytes, "\xFE\xFF", 2))
        return {2, true, 2};
    if (startsWith(bytes, "\xFF\xFE", 2))
        return {2, false, 2};
    // Without a mark, the width shows only once four bytes are there.
    if (bytes.size() < 4)
        return {};
    if (startsWith(bytes, "\x00\x00\x00<", 4))
        return {4, true, 0};
    // Tested before the UTF-16 form for the same reason: 3C 00 00 00 also begins with 3C 00.
    if (startsWith(bytes, "<\x00\x00\x00", 4))
        return {4, false, 0};
    if (startsWith(bytes, "\x00<", 2))
        return {2, true, 0};
    if (startsWith(bytes, "<\x00", 2))
        return {2, false, 0};
    return {};
}

bool IsWideText(QByteArrayView bytes)
{
    return byteOrderOf(bytes).unit != 1;
}

QByteArray encodeAscii(const char* text, const ByteOrder& order)
{
    const QByteArray ascii(text);
    if (order.unit == 1)
        return ascii;
    QByteArray encoded(ascii.size() * order.unit, '\0');
    // The value goes into the last byte of a big-endian unit and the first of a little-endian one:
    // '<' in UTF-16 becomes 00 3C or 3C 00.
    for (qsizetype i = 0; i < ascii.size(); ++i)
        encoded[i * order.unit + (order.bigEndian ? order.unit - 1 : 0)] = ascii.at(i);
    return encoded;
}

qsizetype indexOfUnit(const QByteArray& bytes, const QByteArray& needle, const ByteOrder& order)
{
    qsizetype index = bytes.indexOf(needle, order.bomLength);
    // A match can straddle two units: the little-endian bytes 41 3C 00 01 hold 3C 00 at index 1,
    // which is no '<'. The search then goes on one byte further.
    while (index >= 0 && (index - order.bomLength) % order.unit != 0)
        index = bytes.indexOf(needle, index + 1);
    return index;
}

QByteArray declaredEncoding(QByteArrayView head)
{
    if (startsWith(head, "\xEF\xBB\xBF", 3))
        head = head.sliced(3);
    if (!head.startsWith("<?xml"))
        return {};
    // Cut here so that an encoding= in the text after the declaration is not taken for it.
    const qsizetype end = head.indexOf("?>");
    if (end >= 0)
        head.truncate(end);
    static const QRegularExpression name(QStringLiteral("\\sencoding\\s*=\\s*[\"']([A-Za-z0-9._:-]+)[\"']"));
    const QRegularExpressionMatch match = name.match(QString::fromLatin1(head));
    return match.hasMatch() ? match.captured(1).toLatin1().toLower() : QByteArray();
}

const char* windowsSuperset(const QByteArray& declared)
{
    // Lowered here too, so the caller may pass any case.
    const QByteArray encoding = declared.toLower();
    if (encoding == "iso-8859-1" || encoding == "iso8859-1" || encoding == "latin1" || encoding == "iso_8859-1" ||
        encoding == "l1")
        return "windows-1252";
    if (encoding == "tis-620" || encoding == "tis620" || encoding == "iso-8859-11" || encoding == "iso8859-11")
        return "windows-874";
    return nullptr;
}

bool hasC1Bytes(QByteArrayView bytes)
{
    return std::any_of(bytes.begin(), bytes.end(), [](char c) {
        // Where char is signed, byte 0x80 would compare as -128 and be missed.
        const auto b = static_cast<unsigned char>(c);
        return b >= 0x80 && b <= 0x9F;
    });
}

void AppendWithCrLf(QByteArray& out, QByteArrayView bytes, bool& afterCr)
{
    // Written in place: every byte becomes at most two.
    const qsizetype start = out.size();
    // Resizing may move the storage of out, so bytes must not point into it.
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
        // An LF right after a CR is the second half of a break already written. The pieces "x\r"
        // and "\ny" give x CR LF, then only y; two LFs in a row still give two breaks.
        if (*lineBreak == '\r' || !afterCr) {
            *to++ = '\r';
            *to++ = '\n';
        }
        afterCr = *lineBreak == '\r';
        text = lineBreak + 1;
    }
    out.truncate(to - out.constData());
}
