// The licence's rich-text reader: any bytes read in one pass into a text document.
#include "RtfReader.h"

#include <QTextDocument>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const RtfDocument rtf = parseRtf(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    QTextDocument document;
    fillTextDocument(rtf, document);
    return 0;
}
