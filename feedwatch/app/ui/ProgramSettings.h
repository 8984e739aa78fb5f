#pragma once

#include <QObject>
#include <QString>

class PasswordVault;
class QWidget;
class ReadingPane;
class SyncSchedule;
class TfmConfigFrm;
struct ProxySettings;
struct StartupOptions;

// The settings file (config.ini) as the window uses it: the keys read at start and written at
// close, and the settings dialog (fmConfigFrm) as the live settings: the proxy every download asks
// for, the interval the timed sync-all keeps, and the autorun box, which acts at once on the
// system's entry for the program file.
class ProgramSettings : public QObject
{
    Q_OBJECT
public:
    // Reads the channel list's address, the headers list's sort and "Tylko nieprzeczytane", the
    // pages' zoom and the timed sync-all's interval at once.
    ProgramSettings(QWidget& window, ReadingPane& pane, SyncSchedule& schedule, const QString& settingsPath,
                    const PasswordVault& vault, const StartupOptions& options);

    const QString& channelsListUrl() const { return m_channelsListUrl; }
    TfmConfigFrm& dialog() const { return *fmConfig; }
    ProxySettings proxy() const;
    // "Konfiguracja programu", from the menu or the tray.
    void showDialog();
    // A start with autorun on writes the entry again, so a moved program file is found next time.
    void renewAutorun();
    // At every close: the window's state, the progress dialog's choice and the sort. May throw.
    void writeCloseKeys(bool progressDontShow) const;

private:
    void readStartKeys();
    void createAutorun(const StartupOptions& options);

    QWidget& m_window;
    ReadingPane& m_pane;
    SyncSchedule& m_schedule;
    QString m_settingsPath;
    QString m_channelsListUrl;
    TfmConfigFrm* fmConfig = nullptr;
};
