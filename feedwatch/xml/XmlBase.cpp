/*
 * Finds the xml:base attributes from a node up to the root and resolves them from the outside in.
 */
#include "XmlBase.h"

#include "XmlDocument.h"

#include <cstring>
#include <vector>

namespace {

const xmlAttr* xmlBaseAttribute(const xmlNode* node)
{
    for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
        // Compared by namespace address and local name, so a plain "base" attribute does not
        // count.
        if (attribute->ns && attribute->ns->href &&
            std::strcmp(xml::chars(attribute->ns->href), xml::chars(XML_XML_NAMESPACE)) == 0 &&
            std::strcmp(xml::chars(attribute->name), "base") == 0)
            return attribute;
    }
    return nullptr;
}

// An attribute's value, entity references read through.
QString attributeText(const xmlAttr* attribute)
{
    QString text;
    for (const xmlNode* piece = attribute->children; piece; piece = piece->next)
        text += xml::textContent(piece);
    return text;
}

} // namespace

std::optional<QUrl> xmlBaseInForce(const xmlNode* node, const QUrl& outer)
{
    std::vector<const xmlAttr*> bases;
    // Climbs from the innermost element and stops at the document node, which is no element.
    for (const xmlNode* element = node; xml::isElement(element); element = element->parent) {
        if (const xmlAttr* base = xmlBaseAttribute(element))
            bases.push_back(base);
    }
    if (bases.empty())
        return std::nullopt;
    QUrl base = outer;
    // Reversed, as each base is relative to the one around it: "blog/" outside and "posts/" inside
    // give "blog/posts/" below outer.
    for (auto outermost = bases.rbegin(); outermost != bases.rend(); ++outermost) {
        const QUrl reference(attributeText(*outermost).trimmed());
        base = base.isEmpty() ? reference : base.resolved(reference);
    }
    return base;
}
