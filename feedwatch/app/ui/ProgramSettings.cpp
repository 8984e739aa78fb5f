/*
 * Carries settings between the settings file, the dialog and the running window. Stored values are
 * applied at the start, the dialog's changes reset the timers, and some view states are written
 * back. One timer serves the channels that follow the common interval, the other those with their
 * own, and timedTurn() decides for each channel whether a timed run takes it. Two flags carry a
 * tick of the common timer from its coming due to the end of the run that takes it.
 */
#include "ProgramSettings.h"

#include "AutorunSwitch.h"
#include "ChannelTree.h"
#include "ContentView.h"
#include "ContentZoom.h"
#include "FeedwatchApplication.h"
#include "HeadersPresenter.h"
#include "IniFile.h"
#include "ProxySettings.h"
#include "ReadingPane.h"
#include "SettingsKeys.h"
#include "StartupOptions.h"
#include "SyncSchedule.h"
#include "SyncSession.h"
#include "TfmConfigFrm.h"
#include "TtvChannel.h"
#include "UpdateInterval.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <exception>
#include <utility>

ProgramSettings::ProgramSettings(QWidget& window, ReadingPane& pane, SyncSchedule& schedule, SyncSchedule& channelTicks,
                                 const ChannelTree& tree, SyncSession& session, const QString& settingsPath,
                                 const PasswordVault& vault, const StartupOptions& options)
    : QObject(&window)
    , m_window(window)
    , m_pane(pane)
    , m_schedule(schedule)
    , m_channelTicks(channelTicks)
    , m_tree(tree)
    , m_session(session)
    , m_settingsPath(settingsPath)
{
    // Comes first because applySchedule() needs the minutes read here, and because the unread-only
    // connection below does not exist yet, so restoring that flag does not write it back.
    readStartKeys();
    applySchedule();
    session.setTimedTurn([this](const ChannelNode* node) { return timedTurn(*node->record()); });
    // Told before the window asks for the run.
    connect(&schedule, &SyncSchedule::due, this, [this] { m_settingsTickDue = true; });
    // A run takes the tick that came before it; one that comes meanwhile is for the next run.
    connect(&session, &SyncSession::started, this, [this](int, bool timed) {
        // An untimed run leaves the flag alone, so a tick that is waiting is not lost to it.
        if (timed)
            m_runTakesSettingsChannels = std::exchange(m_settingsTickDue, false);
    });
    connect(&session, &SyncSession::finished, this, [this](const SyncAllResult&, bool timed) {
        if (timed)
            m_runTakesSettingsChannels = false;
    });
    fmConfig = new TfmConfigFrm(settingsPath, vault, &window);
    // Under a plain QApplication the cast gives null and no handler is set.
    if (auto* app = qobject_cast<FeedwatchApplication*>(QCoreApplication::instance()))
        fmConfig->setErrorHandler([app](const QString& message) { app->handleError(message); });
    createAutorun(options);
    // Kept for the next start as soon as it changes, as the zoom is.
    connect(&pane, &ReadingPane::unreadOnlyChanged, this, [this](bool on) {
        try {
            IniFile ini(m_settingsPath);
            settings::writeFlag(ini, settings::key::cbUnreadOnly, on);
        } catch (const std::exception&) {
            // The list still follows it; only the next start will not.
        }
    });
    connect(fmConfig, &TfmConfigFrm::settingsApplied, this, [this] {
        // Zero minutes stand for updates switched off.
        m_settingsMinutes = fmConfig->updatesOn() ? fmConfig->interval() : 0;
        applySchedule();
    });
}

void ProgramSettings::applySchedule()
{
    // An unchanged interval keeps the countdown: opening the settings must not postpone a sync.
    const int interval = settings::updatesTimerInterval(m_settingsMinutes);
    // With an active timer of the same interval neither branch runs: 10 minutes left of 30 stay
    // 10.
    if (interval == 0)
        m_schedule.stop();
    else if (!m_schedule.isActive() || m_schedule.interval() != interval)
        m_schedule.start(interval);

    // The second timer runs only while some enabled channel has an interval of its own. Its period
    // is fixed, so an active one needs no restart.
    const bool ownIntervals = std::any_of(m_tree.records().begin(), m_tree.records().end(), [](const auto& record) {
        return record->enabled && record->updateInterval > 0;
    });
    if (!ownIntervals)
        m_channelTicks.stop();
    else if (!m_channelTicks.isActive())
        m_channelTicks.start(SyncSchedule::ChannelTickMs);
}

bool ProgramSettings::timedTurn(const TtvChannel& record) const
{
    // Either flag will do: before the run starts the tick is still due, and once it has started
    // the tick has moved to the run.
    if (record.updateInterval <= 0)
        return m_settingsTickDue || m_runTakesSettingsChannels;
    // The division gives half a tick in seconds; a tick of 60000 ms would give 30.
    return updateinterval::isDue(record, 0, m_session.now(), SyncSchedule::ChannelTickMs / 2000,
                                 m_session.lastFailure(record.GUID));
}

// Each value takes effect as soon as it is read. If reading the zoom throws, the list address and
// the sort order stay applied, while the zoom, the unread filter and the minutes keep what they
// had.
void ProgramSettings::readStartKeys()
{
    // Any failure ends the step quietly; what was read before stays in force.
    try {
        const IniFile ini(m_settingsPath);
        m_channelsListUrl = settings::readText(ini, settings::key::ChannelsListURL);
        const bool descending = settings::readFlag(ini, settings::key::bDescendingSort);
        m_pane.headers().setSort(settings::readInt(ini, settings::key::nColumnToSort), descending);
        m_pane.content().setZoomPercent(zoom::clamp(settings::readInt(ini, settings::key::seZoom)));
        m_pane.setUnreadOnly(settings::readFlag(ini, settings::key::cbUnreadOnly));
        // The value as stored, also a hand-edited one below the dialog's range.
        m_settingsMinutes = settings::readFlag(ini, settings::key::cbUpdates)
                                ? std::max(settings::readInt(ini, settings::key::seInterval), 0)
                                : 0;
    } catch (const std::exception&) {
    }
}

// Unlike the reading at the start, errors of the file are not caught here and reach the caller.
void ProgramSettings::writeCloseKeys(bool progressDontShow) const
{
    IniFile ini(m_settingsPath);
    // Maximised is asked first: a window minimised from the maximised state can carry both, and is
    // then stored as 2.
    const int state = m_window.isMaximized() ? 2 : m_window.isMinimized() ? 1 : 0;
    settings::writeInt(ini, settings::key::fmMainState, state);
    settings::writeFlag(ini, settings::key::cbDontShow, progressDontShow);
    settings::writeFlag(ini, settings::key::bDescendingSort, m_pane.headers().sortDescending());
    settings::writeInt(ini, settings::key::nColumnToSort, m_pane.headers().sortColumn());
}

// Returns a copy of the moment, so a later change in the dialog needs another call.
ProxySettings ProgramSettings::proxy() const
{
    // The dialog's controls are the live settings.
    const ProxyValues values = fmConfig->proxy();
    ProxySettings proxy;
    proxy.enabled = values.enabled;
    proxy.server = values.server;
    proxy.port = values.port;
    proxy.user = values.user;
    proxy.password = values.password;
    return proxy;
}

// Blocks until the dialog closes. The result is not needed, since changes arrive through
// settingsApplied.
void ProgramSettings::showDialog()
{
    fmConfig->exec();
}

void ProgramSettings::renewAutorun()
{
    fmConfig->reactToStoredAutorun();
}

// Needs fmConfig, which the switch works on and which deletes it. An empty option means the
// default: the running program's path, and the autostart folder in the user's configuration,
// usually ~/.config/autostart on Linux.
void ProgramSettings::createAutorun(const StartupOptions& options)
{
    const QString program =
        options.programPath.isEmpty() ? QCoreApplication::applicationFilePath() : options.programPath;
    const QString folder =
        options.autostartFolder.isEmpty()
            ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart")
            : options.autostartFolder;
    auto* autorunSwitch = new AutorunSwitch(
        *fmConfig, autorun::makeSystemAutorunEntry(QFile::encodeName(folder).toStdString()), program, fmConfig);
    if (auto* app = qobject_cast<FeedwatchApplication*>(QCoreApplication::instance()))
        autorunSwitch->setErrorHandler([app](const QString& message) { app->handleError(message); });
}
