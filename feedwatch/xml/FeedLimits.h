#pragma once

#include <QtGlobal>

// What a downloaded feed may hold. The download limit admits 64 MiB, which in the smallest
// markup is millions of elements, and every node of a parsed tree costs over a hundred bytes: these
// bound the trees of the merge and of the store the window opens. No real feed comes near them.

// Nodes of a downloaded XML document, counted as the parser creates them: elements, attributes
// and their values, namespace declarations, texts, CDATA sections, comments, processing
// instructions, entity references and declarations of the DTD.
constexpr qint64 MaxFeedNodes = 1000000;

// Values of a JSON Feed (objects, arrays, strings, numbers, literals), each read into memory
// before it becomes an element of the RSS text.
constexpr qint64 MaxJsonValues = 500000;
// Levels of arrays and objects; libxml2 takes 256 levels of XML elements.
constexpr int MaxJsonDepth = 256;
// Bytes of one JSON string as written; libxml2 takes no longer text node.
constexpr qsizetype MaxJsonStringBytes = 10000000;

// Attributes and namespace declarations of one element of a downloaded XML document. libxml2
// checks them for duplicates pairwise before any callback sees the element: 80,000 take 6 s, the
// millions a download could hold would take hours.
constexpr int MaxAttributesPerElement = 1000;
