#pragma once

#include "XmlDocument.h"

#include <QByteArray>

#include <functional>

// True for the root of a feed the store keeps as it came: an rss element or an RDF document.
bool isFeedRoot(const xmlNode* root);

// The items from the first one through its following siblings; other siblings are passed over.
template <typename Visit> void forEachItem(xmlNode* firstItem, const std::function<void()>& perNode, Visit visit)
{
    for (xmlNode* node = firstItem; node; node = node->next) {
        if (perNode)
            perNode();
        if (xml::hasLocalName(node, "item"))
            visit(node);
    }
}

void freeNode(xmlNode* node);

// What the parser settled on as the document's encoding; xmlSAX2EndDocument() gives it to the tree.
QByteArray parsedEncoding(const xmlParserCtxt* context);
bool isIso88592(const QByteArray& encoding);

// The items of a feed handed over one by one while libxml2 builds the tree, found as
// RecognizeFeed() finds them: the first item, then every following sibling named item (for an Atom
// feed, where the subclass takes one, every entry). Each item is freed after its turn, with all
// before it, so the tree holds little more than one item. Where the outcome could differ from the
// whole tree's, firstItem() declines and the tree stays whole.
class ItemStream : public ParseObserver
{
public:
    // idle runs after each item.
    explicit ItemStream(const IdleCallback& idle)
        : m_idle(idle)
    {
    }

    void parseStarted() override;
    void elementEnded(xmlParserCtxt* context, xmlNode* element) override;

    // Whether the items went by here (and are gone from the tree).
    bool following() const { return m_state == State::Following; }
    // The parse was stopped at the item past MaxFeedItems.
    bool tooManyItems() const { return m_tooManyItems; }

protected:
    // Whether Atom feeds are streamed too (their entries are the items).
    virtual bool takesAtom() const { return false; }
    virtual void restart() = 0;
    // Before the first item: false when the whole tree is needed.
    virtual bool firstItem(xmlParserCtxt* context, xmlNode* root) = 0;
    virtual void itemEnded(xmlNode* item) = 0;
    // A child of the container, up to and including the item, just before it is freed.
    virtual void passed(xmlNode* node) = 0;

    // The element whose children are the items; the root for RSS 1.0, RDF and Atom.
    xmlNode* container() const { return m_container; }
    bool isAtom() const { return m_atom; }

private:
    // Whole: the tree is built whole, the items are only counted.
    enum class State { Watching, Following, Whole, Off };

    bool findContainer(xmlNode* root, xmlNode* parent);
    bool isItem(const xmlNode* element) const;

    const IdleCallback& m_idle;
    State m_state = State::Watching;
    xmlNode* m_container = nullptr;
    bool m_flat = false;
    bool m_atom = false;
    bool m_seenItem = false;
    int m_items = 0;
    bool m_tooManyItems = false;
};
