#pragma once

#include <QByteArray>
#include <QByteArrayView>

// What the first bytes of a document tell about its encoding, and the one line-break rule. Every
// reader and writer of downloaded or stored text asks here, so they all read a body the same way.

struct ByteOrder
{
    int unit = 1; // bytes per code unit: 1 for 8-bit text, 2 for UTF-16, 4 for UTF-32
    bool bigEndian = false;
    qsizetype bomLength = 0;
};

// By byte-order mark, or else by how the first '<' of an XML document is written (in the first
// four bytes; fewer are 8-bit text).
ByteOrder byteOrderOf(QByteArrayView bytes);

// True when the bytes are UTF-16 or UTF-32 text, whose LF bytes must not be rewritten.
bool IsWideText(QByteArrayView bytes);

// ASCII text in the code units of order.
QByteArray encodeAscii(const char* text, const ByteOrder& order);

// Where needle first stands at a code-unit boundary after the byte-order mark, or -1.
qsizetype indexOfUnit(const QByteArray& bytes, const QByteArray& needle, const ByteOrder& order);

// The encoding named by an 8-bit XML declaration at the start of head, lower case; empty when
// there is no declaration or it names none.
QByteArray declaredEncoding(QByteArrayView head);

// Servers declare an ISO set while sending the Windows code page that extends it (quotes and dashes
// in 0x80-0x9F), as browsers assume: that code page for a declared encoding, or null.
const char* windowsSuperset(const QByteArray& declared);

// Whether any byte lies in 0x80-0x9F, controls or unassigned in the ISO sets.
bool hasC1Bytes(QByteArrayView bytes);

// Appends bytes to out with every line break (CR, LF or CR LF) made CR LF. afterCr carries a CR
// that ended the previous piece over to the next, so that pieces convert as the whole text would.
void AppendWithCrLf(QByteArray& out, QByteArrayView bytes, bool& afterCr);
