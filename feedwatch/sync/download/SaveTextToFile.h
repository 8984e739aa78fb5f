#pragma once

#include <QByteArray>
#include <QString>

#include "TextEncoding.h"

// Every line break (CR, LF or CR LF) becomes CR LF and a last line without one gets it; wide text
// and empty text come back unchanged.
QByteArray ToCrLfText(const QByteArray& bytes);

// ToCrLfText a piece at a time, for a body written as it arrives: feeding the pieces and then
// finish() gives exactly the bytes ToCrLfText gives for the whole. A CR that ends one piece and
// the LF that starts the next are one line break; the width is decided on the first four bytes.
class CrLfTextConverter
{
public:
    QByteArray feed(QByteArrayView piece);
    QByteArray finish();

private:
    enum class Mode { Undecided, Narrow, Wide };
    void convert(QByteArrayView bytes, QByteArray& out);

    Mode m_mode = Mode::Undecided;
    QByteArray m_head;          // the first bytes while fewer than four came
    bool m_afterCr = false;     // the last byte was a CR: an LF right after it belongs to it
    bool m_endsInBreak = false; // the narrow output so far ends with CR LF
    bool m_any = false;
};

// Writes ToCrLfText(bytes) to fileName, replacing it as a whole or not at all.
bool SaveTextToFile(const QString& fileName, const QByteArray& bytes);
