#include "HeapTuning.h"

#include <cstdlib> // defines __GLIBC__ where glibc is the C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void tuneHeapForStores()
{
#if defined(__GLIBC__)
    mallopt(M_MXFAST, 0);
#endif
}
