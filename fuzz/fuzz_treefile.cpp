// The tree file loader: a tree that loads saves and loads again to the same tree.
#include "ChannelTree.h"
#include "FuzzSupport.h"
#include "PasswordVault.h"
#include "TreeFile.h"

#include <QLocale>

namespace {

QString shape(const ChannelTree& tree)
{
    QString text;
    for (const ChannelNode* node : tree.treeOrder()) {
        text += QString::number(node->isChannel()) + node->name + u'@' +
                QString::number(node->parent() ? tree.treeIndex(node->parent()) : -1);
        if (const TtvChannel* r = node->record())
            text += r->url + r->link + r->image + r->description + r->username + r->copyright + r->GUID +
                    QString::number(r->alerts) + QString::number(r->enabled) + r->lastbuild;
        text += u'\n';
    }
    return text;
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
    if (shape(tree) != shape(again))
        fuzz::broken("a saved tree loads as another tree");
    return 0;
}
