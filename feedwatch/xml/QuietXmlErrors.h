#pragma once

// libxml2 prints some errors (encoding failures, huge text nodes, with the offending text) to
// standard error even when a parse asks for none. Every error we need is read from the parser
// context instead, so the global handlers of the calling thread are made silent.
void QuietXmlErrors();
