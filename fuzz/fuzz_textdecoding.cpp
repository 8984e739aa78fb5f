// Character references in titles and publication dates: any text reads without harm.
#include "TextDecoding.h"

#include <QString>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)DecodeCharRefs(text);
    (void)ConvertPubDate(text);
    return 0;
}
