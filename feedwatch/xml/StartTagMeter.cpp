/*
 * Decodes a document's bytes into code units and runs them through a small state machine that
 * counts the unquoted '=' signs of each start tag. All progress is kept in members, so a tag, a
 * comment's opening or even a code unit may be split between two calls of pass; the pieces must
 * arrive in order. Once a tag passes the limit, m_exceeded stays set and no further byte is
 * examined.
 */
#include "StartTagMeter.h"

#include "FeedLimits.h"

namespace {

constexpr char kCData[] = "[CDATA[";
// Without the terminating zero: 7 characters.
constexpr int kCDataLength = sizeof(kCData) - 1;

bool isQuote(char32_t c)
{
    return c == '"' || c == '\'';
}

} // namespace

bool StartTagMeter::pass(QByteArrayView bytes)
{
    for (const char byte : bytes) {
        if (m_exceeded)
            return false;
        // The mark's bytes may be spread over several pieces, so what is left of them is a member.
        if (m_skip > 0) {
            --m_skip;
            continue;
        }
        const char32_t value = static_cast<unsigned char>(byte);
        if (m_order.unit == 1) {
            step(value);
            continue;
        }
        // Either order gives '<': big-endian 00 3C shifts the zero up, little-endian 3C 00 puts
        // the second byte 8 bits higher.
        m_unit = m_order.bigEndian ? (m_unit << 8) | value : m_unit | (value << (8 * m_unitBytes));
        if (++m_unitBytes == m_order.unit) {
            step(m_unit);
            m_unit = 0;
            m_unitBytes = 0;
        }
    }
    return !m_exceeded;
}

void StartTagMeter::step(char32_t c)
{
    switch (m_state) {
    case State::Text:
        if (c == '<')
            m_state = State::Open;
        return;
    case State::Open:
        if (c == '!') {
            m_state = State::Bang;
            m_bangLength = 0;
        } else if (c == '?') {
            m_state = State::Instruction;
            m_run = 0;
        } else if (c == '/') {
            m_state = State::Declaration; // an end tag: no attributes, no quotes
        } else {
            m_state = State::Tag;
            m_attributes = 0;
            // Stepped again in the new state, so that a first character with a meaning of its own,
            // such as '>', is not lost.
            step(c);
        }
        return;
    case State::Bang:
        // "<!--" begins a comment, "<![CDATA[" a section, anything else a declaration.
        if (m_bangLength == 0 && (c == '-' || c == '[')) {
            m_bangFirst = c;
            m_bangLength = 1;
            return;
        }
        if (m_bangLength > 0 && m_bangFirst == '-' && c == '-') {
            m_state = State::Comment;
            m_run = 0;
            return;
        }
        if (m_bangLength > 0 && m_bangFirst == '[' && c == char32_t(kCData[m_bangLength])) {
            if (++m_bangLength == kCDataLength) {
                m_state = State::CData;
                m_run = 0;
            }
            return;
        }
        m_state = State::Declaration;
        // The character that breaks off an opening still counts: the '>' of "<!>" ends the
        // declaration at once.
        step(c);
        return;
    case State::Tag:
        if (isQuote(c)) {
            m_state = State::TagQuoted;
            m_quote = c;
        } else if (c == '=') {
            // Namespace declarations count too; an '=' inside a value is passed over by TagQuoted.
            if (++m_attributes > MaxAttributesPerElement)
                m_exceeded = true;
        } else if (c == '>') {
            m_state = State::Text;
        }
        return;
    case State::TagQuoted:
        if (c == m_quote)
            m_state = State::Tag;
        return;
    case State::Declaration:
        if (isQuote(c)) {
            m_state = State::DeclarationQuoted;
            m_quote = c;
        } else if (c == '>') {
            m_state = State::Text;
        }
        return;
    case State::DeclarationQuoted:
        if (c == m_quote)
            m_state = State::Declaration;
        return;
    case State::Comment:
        if (c == '>' && m_run >= 2)
            m_state = State::Text;
        m_run = c == '-' ? m_run + 1 : 0;
        return;
    case State::CData:
        // Tested before the run is updated, since '>' resets it. "]]]>" ends the section with
        // m_run at 3.
        if (c == '>' && m_run >= 2)
            m_state = State::Text;
        m_run = c == ']' ? m_run + 1 : 0;
        return;
    case State::Instruction:
        if (c == '>' && m_run >= 1)
            m_state = State::Text;
        m_run = c == '?' ? 1 : 0;
        return;
    }
}
