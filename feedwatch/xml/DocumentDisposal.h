#pragma once

#include <libxml/tree.h>

namespace xml {

// Frees a parsed document. On the application's main thread the tree goes a piece at a time in
// later turns of the event loop: a big store takes tens of milliseconds to free, and freeing it
// on another thread makes every allocation of the main thread wait for the heap's lock. Elsewhere,
// or without an application, it is freed at once. What still waits is freed when the application
// ends.
void disposeDocument(xmlDoc* doc);

// Frees at most about budget top-level pieces of doc's element tree, the whole document once no
// piece is left. True when doc is gone.
bool freeDocumentPiece(xmlDoc* doc, int budget);

// How many documents wait to be freed.
int documentsAwaitingDisposal();

} // namespace xml
