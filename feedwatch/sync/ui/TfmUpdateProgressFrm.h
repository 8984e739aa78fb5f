#pragma once

#include "SyncReport.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QIcon>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class SyncSession;

// The progress and report dialog of a synchronisation of all channels. Created once, hidden,
// and shown without being modal; it shows the synchronisation report it is given and follows the
// runs of a session, whose cancel request btCancel sets. Closing it does not cancel anything:
// only btCancel does.
class TfmUpdateProgressFrm : public QDialog
{
    Q_OBJECT
public:
    // report is not owned and must outlive the dialog; cbDontShow is read from the settings
    // file at settingsPath (off when the file or the key is missing).
    TfmUpdateProgressFrm(SyncReport* report, const QString& settingsPath, QWidget* parent = nullptr);

    // Its bar follows the session's sync-alls, which hide it when they end; btCancel cancels them.
    void follow(SyncSession& session);

    // The run's frame: beginRun enables the progress bar (range 0..maximum, position 0) and the
    // current-item label and field; endRun resets the field to "nie dotyczy" and disables them.
    void beginRun(int maximum);
    void setPosition(int position);
    void endRun();

    // "Nie pokazuj domyślnie tego okna": when on, a synchronisation of all channels leaves the
    // dialog hidden. The main window writes it back to the settings file when it closes.
    bool dontShow() const;
    void setDontShow(bool on);

    // The picture of a report line's kind in lvLog.
    static QIcon reportIcon(ReportKind kind);
    // What the current-item field shows outside a run.
    static QString notApplicableText();

signals:
    // The dialog is being shown: the main window then empties its status bar's error notice.
    void shown();
    // btCancel was clicked: the running sync-all is to stop before its next channel.
    void cancelRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls(SyncReport* report);
    void btCancelClick();
    void centreOnScreen();

    QProgressBar* pbProgress;
    QTableView* lvLog;
    QCheckBox* cbDontShow;
    QPushButton* btCancel;
    QLabel* TntLabel1;
    QLineEdit* edCurrentFile;

    bool m_placed = false;
    bool m_scrollDue = false; // lvLog scrolls to the newest line at the next turn
    int m_position = 0;             // of the session's run, shown at most once a frame
    QElapsedTimer m_positionShown; // since the bar last moved
};
