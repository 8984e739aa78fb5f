#pragma once

#include "TextEncoding.h"

#include <QByteArrayView>

// Counts the attributes of every start tag in a document's bytes on their way into the parser
// (see MaxAttributesPerElement). It follows the markup as far as telling tags from text, comments,
// CDATA sections, processing instructions and declarations, quoted values included; code units
// beyond ASCII are ordinary characters.
class StartTagMeter
{
public:
    explicit StartTagMeter(ByteOrder order)
        : m_order(order)
        , m_skip(order.bomLength)
    {
    }

    // The next bytes of the document; false from the first start tag of too many attributes on.
    bool pass(QByteArrayView bytes);
    bool exceeded() const { return m_exceeded; }

private:
    enum class State { Text, Open, Bang, Tag, TagQuoted, Declaration, DeclarationQuoted, Comment, CData, Instruction };

    void step(char32_t c);

    ByteOrder m_order;
    State m_state = State::Text;
    char32_t m_quote = 0;
    int m_attributes = 0;
    int m_run = 0;        // closing characters in a row: '-' of a comment, ']' of CDATA, '?' of an instruction
    int m_bangLength = 0; // characters after "<!" that began "--" or "[CDATA["
    char32_t m_bangFirst = 0;
    char32_t m_unit = 0;
    int m_unitBytes = 0;
    qint64 m_skip = 0; // of the byte-order mark
    bool m_exceeded = false;
};
