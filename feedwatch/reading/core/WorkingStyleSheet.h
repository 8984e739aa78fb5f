#pragma once

#include "ItemAddresses.h"

#include <QString>

enum class StyleSheetResult {
    Written,
    WriteFailed,        // the template was fine; the old working copy stays and the page still shows
    TemplateUnreadable, // missing or unreadable template: nothing written
    GuidRefused,        // the GUID is not a braced GUID string: nothing written
};

// "rss1.xsl" for a feed version of exactly "1.0", "rss2.xsl" for every other.
QString styleSheetTemplateName(const QString& version);

// 38 characters: braces around 8-4-4-4-12 hexadecimal digits.
bool isGuidString(const QString& text);

// Reads the template (byte-order mark: UTF-16LE, UTF-16BE or UTF-8; without one UTF-8), puts guid
// in for every "{{GUID}}", the item's link for "{{LINK}}" and its content's base for "{{BASE}}"
// (escaped as XML text), and writes the result to outPath as UTF-16LE with a byte-order mark,
// replacing the file atomically. The GUID comes from an item store, which may be edited by hand;
// one that is not a GUID string could rewrite the XPath it is put into, so it is refused.
StyleSheetResult writeWorkingStyleSheet(const QString& templatePath, const QString& guid, const QString& outPath,
                                        const ItemAddresses& addresses = {});

// The template's text with the placeholders put in, in one pass: a value is never read again.
QString fillStyleSheetTemplate(const QString& text, const QString& guid, const ItemAddresses& addresses);
