/*
 * Runs the OPML import and export behind their file dialogs and reports the outcome in message
 * boxes. An import is read and planned apart from the tree, then grafted into the model in one
 * step and saved to the tree file. An export writes the selected group, or the whole tree, and
 * counts the channels in it. Both take the selection as a function, so that it is asked for only
 * once the file dialog has closed.
 */
#include "OpmlTransfer.h"

#include "ChannelTreeModel.h"
#include "FileDialog.h"
#include "MessageBox.h"
#include "OpmlImport.h"
#include "OpmlWriter.h"
#include "TreeFile.h"

#include <QDateTime>
#include <QDir>

namespace opmlui {

QString importFilter()
{
    return QStringLiteral("Pliki OPML (*.opml *.xml)");
}

QString importCaption()
{
    return QStringLiteral("Importuj kanały z pliku OPML");
}

QString exportCaption()
{
    return QStringLiteral("Eksportuj kanały do pliku OPML");
}

// Returns the index of the first node added; it is invalid after a cancel, a refusal or an import
// that adds nothing.
QModelIndex importFromFile(QWidget* parent, ChannelTreeModel& model, const std::function<ChannelNode*()>& selected,
                           const TreeFile& treeFile, const QString& treePath, const QString& treeNotSavedText)
{
    const QString path = FileDialog::openFileName(parent, importCaption(), importFilter());
    if (path.isEmpty())
        return {};
    const auto refuse = [parent, &path](const QString& reason) {
        MessageBox::error(parent, QStringLiteral("Błąd:"),
                          QStringLiteral("Nie można zaimportować kanałów z pliku %1: %2.")
                              .arg(QDir::toNativeSeparators(path), reason));
        return QModelIndex();
    };
    const OpmlDocument document = opml::readFile(path);
    if (!document.ok)
        return refuse(document.error);
    // The tree and the selection are read as they are now, after the dialog: the user may have
    // changed them meanwhile.
    ChannelNode* target = opml::importTarget(model.tree(), selected ? selected() : nullptr);
    // The new nodes stay in import.staged, outside the model, until graftChildren() takes them.
    OpmlImport import = opml::planImport(document, model.tree());
    QModelIndex added;
    if (!import.addsNothing()) {
        // Checked before the graft, so a refusal leaves both the tree and its file as they were.
        if (!treeFile.fits(model.tree(), {target, import.staged.root()}))
            return refuse(opml::treeTooLargeText());
        added = model.graftChildren(target, std::move(import.staged));
        // A failed save is only reported: the channels stay in the model and their index is still
        // returned.
        if (!treeFile.save(treePath, model.tree()))
            MessageBox::error(parent, QStringLiteral("Błąd:"), treeNotSavedText);
    }
    MessageBox::information(parent, QStringLiteral("Informacja:"), import.summaryText(), import.skippedDetails());
    return added;
}

ExportResult exportToFile(QWidget* parent, const ChannelTree& tree, const std::function<const ChannelNode*()>& selected,
                          const QString& dataFolder)
{
    ExportResult result;
    result.path = FileDialog::saveFileName(parent, exportCaption(), importFilter(), QStringLiteral("opml"));
    if (result.path.isEmpty())
        return result;
    // Asked after the dialog: the selection may have changed meanwhile.
    const ChannelNode* chosen = selected ? selected() : nullptr;
    // A selected channel doesn't narrow the export: as with no selection, the whole tree is
    // written.
    const ChannelNode* top = chosen && !chosen->isChannel() ? chosen : tree.root();
    const QByteArray bytes =
        opml::write(*top, opml::siteFromRecordOrStore(dataFolder), QDateTime::currentDateTimeUtc());
    QString error;
    if (!opml::save(result.path, bytes, &error)) {
        MessageBox::error(
            parent, QStringLiteral("Błąd:"),
            QStringLiteral("Nie można zapisać pliku %1: %2.").arg(QDir::toNativeSeparators(result.path), error));
        return result;
    }
    // Walks the exported part with a stack of its own instead of recursion. Groups add nothing: a
    // group holding two channels and a subgroup with one gives 3.
    std::vector<const ChannelNode*> pending{top};
    while (!pending.empty()) {
        const ChannelNode* node = pending.back();
        pending.pop_back();
        result.channels += node->isChannel() ? 1 : 0;
        for (const auto& child : node->children())
            pending.push_back(child.get());
    }
    // Reached only after a successful save; the path is filled in after a failed one too, so it
    // doesn't prove that a file was written.
    result.written = true;
    return result;
}

} // namespace opmlui
