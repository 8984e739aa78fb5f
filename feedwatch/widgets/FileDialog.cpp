/*
 * Runs save and open dialogs through one helper, ask(), which either shows the prepared dialog or
 * answers from a queue of names. Both public calls build a QFileDialog, set it up and hand it
 * over; ask() records the setup when it answers without showing. The queue and the records are
 * file-wide, so they last until clearShown() empties both.
 */
#include "FileDialog.h"

#include <QStandardPaths>

namespace {
QStringList nextNames;
QList<FileDialog::Shown> shownDialogs;

QString ask(QFileDialog& dialog, const QString& caption)
{
    dialog.setSizeGripEnabled(true);

    // Under a test, a dialog nobody answers would wait for ever: it counts as cancelled.
    const bool unattended = QStandardPaths::isTestModeEnabled() && nextNames.isEmpty();
    if (unattended)
        qWarning("Unanswered file dialog: %s", qPrintable(caption));
    // A queued name is used outside test mode too. An empty queued name and an unattended dialog
    // both end as an empty string, the same as a cancel.
    if (!nextNames.isEmpty() || unattended) {
        shownDialogs.append({dialog.windowTitle(), dialog.nameFilters(), dialog.acceptMode(), dialog.options(),
                             dialog.defaultSuffix()});
        return nextNames.isEmpty() ? QString() : nextNames.takeFirst();
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}
} // namespace

QString FileDialog::saveFileName(QWidget* parent, const QString& caption, const QString& filter,
                                 const QString& defaultSuffix)
{
    QFileDialog dialog(parent, caption, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    return ask(dialog, caption);
}

QString FileDialog::openFileName(QWidget* parent, const QString& caption, const QString& filter)
{
    QFileDialog dialog(parent, caption, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return ask(dialog, caption);
}

// Names are taken first in, first out, one for each dialog, whether it saves or opens.
void FileDialog::setNextFileName(const QString& name)
{
    nextNames.append(name);
}

QList<FileDialog::Shown> FileDialog::shown()
{
    return shownDialogs;
}

void FileDialog::clearShown()
{
    shownDialogs.clear();
    nextNames.clear();
}
