/*
 * Moves channel lists between OPML files and the channel tree, sending failures to err as one line
 * with a false return, while a successful import reports to out.
 */
#include "OpmlTool.h"

#include "ChannelTree.h"
#include "OpmlImport.h"
#include "OpmlWriter.h"
#include "TreeFile.h"

#include <QDateTime>
#include <QDir>
#include <QTextStream>

namespace opmltool {

bool importFile(const QString& opmlPath, ChannelTree& tree, const TreeFile& treeFile, const QString& treePath,
                QTextStream& out, QTextStream& err)
{
    const OpmlDocument document = opml::readFile(opmlPath);
    if (!document.ok) {
        err << QStringLiteral("Nie można zaimportować kanałów z pliku %1: %2.\n")
                   .arg(QDir::toNativeSeparators(opmlPath), document.error);
        return false;
    }
    OpmlImport import = opml::planImport(document, tree);
    // With nothing to add, the tree file is not rewritten, yet the import still succeeds and
    // prints its summary.
    if (!import.addsNothing()) {
        // Checked before the graft, while the staged channels are still separate: a refusal
        // returns with nothing grafted and nothing saved.
        if (!treeFile.fits(tree, {tree.root(), import.staged.root()})) {
            err << QStringLiteral("Nie można zaimportować kanałów z pliku %1: %2.\n")
                       .arg(QDir::toNativeSeparators(opmlPath), opml::treeTooLargeText());
            return false;
        }
        tree.graftChildren(tree.root(), std::move(import.staged));
        if (!treeFile.save(treePath, tree)) {
            err << QStringLiteral("Nie można zapisać listy kanałów %1.\n").arg(QDir::toNativeSeparators(treePath));
            return false;
        }
    }
    // After a graft, import.staged has been moved from, so neither text may depend on its
    // contents.
    out << import.summaryText() << '\n';
    if (!import.skipped.empty())
        out << import.skippedDetails() << '\n';
    return true;
}

bool exportFile(const QString& opmlPath, const ChannelTree& tree, const QString& dataFolder, QTextStream& err)
{
    // The whole document is built in memory before save() is called with the target path.
    const QByteArray bytes =
        opml::write(*tree.root(), opml::siteFromRecordOrStore(dataFolder), QDateTime::currentDateTimeUtc());
    QString error;
    if (!opml::save(opmlPath, bytes, &error)) {
        err << QStringLiteral("Nie można zapisać pliku %1: %2.\n").arg(QDir::toNativeSeparators(opmlPath), error);
        return false;
    }
    return true;
}

} // namespace opmltool
