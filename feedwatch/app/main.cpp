/*
 * Tunes the heap before runFeedwatch() creates the application object, then returns its exit code.
 */
#include "Application.h"
#include "HeapTuning.h"

int main(int argc, char* argv[])
{
    tuneHeapForStores();
    return runFeedwatch(argc, argv);
}
