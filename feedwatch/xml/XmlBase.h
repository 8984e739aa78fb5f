#pragma once

#include <QUrl>

#include <libxml/tree.h>

#include <optional>

// The base in force for node's references: the xml:base of node and its ancestors, each resolved
// against the outer one, the outermost against outer. Nothing when none of them carries one. Not
// xmlNodeGetBase: a document's own URL is the path of its file (a temporary one, or the store).
std::optional<QUrl> xmlBaseInForce(const xmlNode* node, const QUrl& outer);
