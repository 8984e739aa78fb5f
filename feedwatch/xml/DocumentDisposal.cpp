#include "DocumentDisposal.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <deque>

namespace xml {

namespace {

// A piece is a subtree under an element of many children, such as one item of a channel; 512 of
// them free in about a millisecond.
constexpr int kPiecesPerTurn = 512;
// An element with more children than this is descended into rather than freed whole.
constexpr int kContainerChildren = 32;

bool hasMoreChildrenThan(const xmlNode* node, int count)
{
    for (const xmlNode* child = node->children; child; child = child->next) {
        if (--count < 0)
            return true;
    }
    return false;
}

class Disposal
{
public:
    static Disposal& instance()
    {
        static Disposal* disposal = [] {
            auto* made = new Disposal;
            qAddPostRoutine([] { Disposal::instance().freeAll(); });
            return made;
        }();
        return *disposal;
    }

    void add(xmlDoc* doc)
    {
        m_waiting.push_back(doc);
        if (!m_timer.isActive())
            m_timer.start();
    }

    int waiting() const { return static_cast<int>(m_waiting.size()); }

    void freeAll()
    {
        m_timer.stop();
        for (xmlDoc* doc : m_waiting)
            xmlFreeDoc(doc);
        m_waiting.clear();
    }

private:
    Disposal()
    {
        m_timer.setInterval(0);
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { freeSome(); });
    }

    void freeSome()
    {
        if (!m_waiting.empty() && freeDocumentPiece(m_waiting.front(), kPiecesPerTurn))
            m_waiting.pop_front();
        if (!m_waiting.empty())
            m_timer.start();
    }

    std::deque<xmlDoc*> m_waiting;
    QTimer m_timer;
};

bool onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && !QCoreApplication::closingDown() && QThread::currentThread() == app->thread();
}

} // namespace

bool freeDocumentPiece(xmlDoc* doc, int budget)
{
    xmlNode* root = xmlDocGetRootElement(doc);
    while (budget-- > 0 && root && root->children) {
        xmlNode* piece = root->children;
        while (piece->type == XML_ELEMENT_NODE && hasMoreChildrenThan(piece, kContainerChildren))
            piece = piece->children;
        // Unlinked, the piece still belongs to doc: its names are freed against doc's dictionary.
        xmlUnlinkNode(piece);
        xmlFreeNode(piece);
    }
    if (root && root->children)
        return false;
    xmlFreeDoc(doc);
    return true;
}

void disposeDocument(xmlDoc* doc)
{
    if (!doc)
        return;
    if (onMainThread())
        Disposal::instance().add(doc);
    else
        xmlFreeDoc(doc);
}

int documentsAwaitingDisposal()
{
    return onMainThread() ? Disposal::instance().waiting() : 0;
}

} // namespace xml
