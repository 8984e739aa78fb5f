#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QTextDocument;

// A run of text in one character format.
struct RtfRun
{
    QString text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = 24; // font size in half points, as the format counts it

    bool sameFormat(const RtfRun& other) const
    {
        return bold == other.bold && italic == other.italic && underline == other.underline &&
               halfPoints == other.halfPoints;
    }
};

struct RtfParagraph
{
    QList<RtfRun> runs;
    int spaceAfter = 0; // twips (\saN), as the paragraph's last \saN before its end set it
    QString text() const;
};

struct RtfDocument
{
    QList<RtfParagraph> paragraphs;
    QString plainText() const; // paragraphs joined by '\n'
};

// A small reader of the rich text a word processor writes: paragraphs with their space after,
// line breaks, bold,
// italic, underline, font size, characters as \'xx in the document's code page (\ansicpg) and as
// \uN with its fallback skipped (\ucN). Font and colour tables, style sheets, pictures, \* optional
// destinations and other non-text groups are skipped. Bad input (unbalanced braces, truncated
// escapes, huge groups) reads as far as it makes sense; parsing is one pass, so it always ends.
RtfDocument parseRtf(const QByteArray& rtf);

// Replaces the document's contents by the paragraphs and their character formats.
void fillTextDocument(const RtfDocument& rtf, QTextDocument& document);
