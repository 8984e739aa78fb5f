#pragma once

#include <QObject>
#include <QString>

class ChannelTree;
class PasswordVault;
class SyncSession;
class QWidget;
class ReadingPane;
class SyncSchedule;
class TfmConfigFrm;
struct ProxySettings;
struct StartupOptions;
struct TtvChannel;

// The settings file (config.ini) as the window uses it: the keys read at start and written at
// close, and the settings dialog (fmConfigFrm) as the live settings: the proxy every download asks
// for, the interval the timed sync-all keeps, and the autorun box, which acts at once on the
// system's entry for the program file.
class ProgramSettings : public QObject
{
    Q_OBJECT
public:
    // Reads the channel list's address, the headers list's sort and "Tylko nieprzeczytane", the
    // pages' zoom and the timed sync-all's interval at once. schedule counts the settings'
    // interval (tmUpdates), channelTicks looks for channels whose own interval has passed.
    ProgramSettings(QWidget& window, ReadingPane& pane, SyncSchedule& schedule, SyncSchedule& channelTicks,
                    const ChannelTree& tree, SyncSession& session, const QString& settingsPath,
                    const PasswordVault& vault, const StartupOptions& options);

    const QString& channelsListUrl() const { return m_channelsListUrl; }
    TfmConfigFrm& dialog() const { return *fmConfig; }
    ProxySettings proxy() const;
    // "Konfiguracja programu", from the menu or the tray.
    void showDialog();
    // A start with autorun on writes the entry again, so a moved program file is found next time.
    void renewAutorun();
    // The two countdowns: the settings' interval while periodic synchronisation is on, the
    // channels' look while an enabled channel has an interval of its own. An unchanged countdown
    // keeps running. Again whenever a channel's interval may have changed.
    void applySchedule();
    // Which channels a timed run takes: those "jak w ustawieniach" when the settings' interval
    // has run out (every one of them, as before channels had their own), and those with an
    // interval of their own when it has passed (updateinterval::isDue), or will before the next
    // look, whichever countdown ran out.
    bool timedTurn(const TtvChannel& record) const;
    // At every close: the window's state, the progress dialog's choice and the sort. May throw.
    void writeCloseKeys(bool progressDontShow) const;

private:
    void readStartKeys();
    void createAutorun(const StartupOptions& options);

    QWidget& m_window;
    ReadingPane& m_pane;
    SyncSchedule& m_schedule;
    SyncSchedule& m_channelTicks;
    const ChannelTree& m_tree;
    SyncSession& m_session;
    int m_settingsMinutes = 0;               // the interval of the channels "jak w ustawieniach"; 0: not on a timer
    bool m_settingsTickDue = false;          // their interval ran out and no timed run has started since
    bool m_runTakesSettingsChannels = false; // the timed run under way started after that
    QString m_settingsPath;
    QString m_channelsListUrl;
    TfmConfigFrm* fmConfig = nullptr;
};
