// The tree file loader: a tree that loads saves and loads again to the same tree.
#include "ChannelTree.h"
#include "FeedAddress.h"
#include "FuzzSupport.h"
#include "PasswordVault.h"
#include "TreeEscapes.h"
#include "TreeFile.h"

#include <QLocale>

namespace {

// The escapes of the file format cannot tell a marker ("|amp|", "|quest|") that stood in a field
// from one they wrote: a field reads back as escaping then unescaping leaves it.
enum class Fields { AsLoaded, AsTheFormatCarriesThem };

QString shape(const ChannelTree& tree, Fields fields)
{
    const bool carried = fields == Fields::AsTheFormatCarriesThem;
    // A password never stays in an address: the file holds it in its own element.
    const auto address = [carried](const QString& value) {
        return carried ? escapes::addressUnescape(escapes::addressEscape(feedaddress::withoutPassword(value))) : value;
    };
    const auto text = [carried](const QString& value) {
        return carried ? escapes::textUnescape(escapes::textEscape(value)) : value;
    };
    QString result;
    for (const ChannelNode* node : tree.treeOrder()) {
        result += QString::number(node->isChannel()) + node->name + u'@' +
                  QString::number(node->parent() ? tree.treeIndex(node->parent()) : -1);
        if (const TtvChannel* r = node->record())
            result += address(r->url) + address(r->link) + address(r->image) + text(r->description) +
                      text(r->username) + text(r->copyright) + r->GUID + QString::number(r->alerts) +
                      QString::number(r->enabled) + r->lastbuild;
        result += u'\n';
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1024 * 1024)
        return 0; // tree order checks are quadratic in this harness, not in the loader
    static const PasswordVault vault(fuzz::folder().filePath(QStringLiteral("password.key")));
    const TreeFile treeFile(vault, QLocale::c());
    ChannelTree tree;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!treeFile.read(bytes, tree).ok)
        return 0;
    if (tree.nodeCount() > 2000)
        return 0;
    ChannelTree again;
    if (!treeFile.read(treeFile.serialize(tree), again).ok)
        fuzz::broken("a saved tree does not load");
    if (shape(tree, Fields::AsTheFormatCarriesThem) != shape(again, Fields::AsLoaded))
        fuzz::broken("a saved tree loads as another tree");
    return 0;
}
