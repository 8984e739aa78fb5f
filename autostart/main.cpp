#include "AutorunEntry.h"

// Removes the reader's autorun entry and ends with status 0 whatever happened: it shows
// nothing, reads no arguments and writes no files.
int main()
{
    try {
        autorun::makeSystemAutorunEntry(autorun::defaultAutostartFolder())->unregisterProgram();
    } catch (...) {
        // Nobody to tell: the end is the same.
    }
    return 0;
}
