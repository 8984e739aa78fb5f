#pragma once

#include <QFileDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

// Every file dialog of the program goes through here, so a test can give the next answer and
// read how the dialog was set up, without a modal loop on the offscreen platform.
class FileDialog
{
public:
    // How a dialog was set up when it was asked for.
    struct Shown
    {
        QString caption;
        QStringList nameFilters;
        QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
        QFileDialog::Options options;
        QString defaultSuffix;
    };

    // A save dialog: asks before overwriting, no initial name; defaultSuffix (none when empty) is
    // added to a name typed without an extension. The chosen file, or empty when the user cancels.
    static QString saveFileName(QWidget* parent, const QString& caption, const QString& filter,
                                const QString& defaultSuffix = {});

    // An open dialog for an existing file. The chosen file, or empty when the user cancels.
    static QString openFileName(QWidget* parent, const QString& caption, const QString& filter);

    // Test seam: the next dialogs return these names (an empty one cancels) instead of being shown.
    static void setNextFileName(const QString& name);
    static QList<Shown> shown();
    static void clearShown();
};
