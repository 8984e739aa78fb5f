/*
 * Puts handlers that do nothing in place of libxml2's error printers, once per thread; a flag
 * makes later calls cheap.
 */
#include "QuietXmlErrors.h"

#include <libxml/xmlerror.h>

namespace {

void ignoreGeneric(void*, const char*, ...) {}

void ignoreStructured(void*, xmlErrorPtr) {}

} // namespace

void QuietXmlErrors()
{
    // libxml2 keeps these handlers per thread.
    thread_local bool quiet = false;
    if (quiet)
        return;
    xmlSetGenericErrorFunc(nullptr, ignoreGeneric);
    xmlSetStructuredErrorFunc(nullptr, ignoreStructured);
    quiet = true;
}
