/*
 * Turns a command line into one import, export or sync-all and its exit code. run() parses the
 * arguments, settles on the base folder, locks it unless the command is an export, and loads the
 * channel tree, which all three commands work on. Import and export return from there; a
 * synchronisation goes on to build the report, downloader, synchronizer and session, runs them,
 * and saves the tree. The locals in run() refer to one another, so their order of declaration is
 * also the order of their lifetimes.
 */
#include "SyncTool.h"

#include "BaseFolder.h"
#include "BaseFolderLock.h"
#include "ChannelSynchronizer.h"
#include "ChannelTree.h"
#include "Downloader.h"
#include "IniFile.h"
#include "OpmlTool.h"
#include "PasswordVault.h"
#include "SettingsKeys.h"
#include "SyncReport.h"
#include "SyncSession.h"
#include "TreeFile.h"
#include "UpdateInterval.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

namespace synctool {

// Goes to out for --help and to err after a usage error. The exit codes in the text are typed by
// hand and repeat the values of ExitCode, so a change there has to be made here too.
QString helpText()
{
    return QStringLiteral("Użycie: feedwatch-sync [--base FOLDER] [--due]\n"
                          "                      [--import-opml PLIK | --export-opml PLIK]\n"
                          "\n"
                          "Synchronizuje wszystkie włączone kanały programu Newsling, w kolejności drzewa kanałów,\n"
                          "i zapisuje listę kanałów. Każdy wiersz raportu (\"Uaktualniono ...\" i opisy błędów)\n"
                          "trafia na standardowe wyjście. Nadaje się do uruchamiania z crona i ze skryptów.\n"
                          "\n"
                          "Opcje:\n"
                          "  --base FOLDER  folder bazowy z podfolderami data i temp (domyślnie ten sam,\n"
                          "                 którego używa program Newsling)\n"
                          "  --due          synchronizuje tylko kanały, których czas aktualizacji minął: własny\n"
                          "                 czas kanału z jego właściwości, a dla kanałów \"jak w ustawieniach\"\n"
                          "                 czas seInterval z ustawień programu (także gdy okno programu nie\n"
                          "                 uaktualnia kanałów samo); kanał nigdy nie synchronizowany jest zawsze\n"
                          "                 do synchronizacji. Uruchamiane z crona co kilka minut robi to samo,\n"
                          "                 co zegar okna programu; bez tej opcji synchronizują się wszystkie\n"
                          "                 włączone kanały\n"
                          "  --import-opml PLIK\n"
                          "                 zamiast synchronizacji dodaje kanały z pliku OPML na najwyższym\n"
                          "                 poziomie drzewa, z grupami pliku; kanały już obecne i adresy inne niż\n"
                          "                 http i https pomija (podsumowanie na standardowym wyjściu)\n"
                          "  --export-opml PLIK\n"
                          "                 zamiast synchronizacji zapisuje całe drzewo kanałów do pliku OPML 2.0\n"
                          "                 (bez nazw użytkowników i haseł); tylko czyta listę kanałów, więc\n"
                          "                 działa także obok uruchomionego programu Newsling\n"
                          "  -h, --help     wyświetla ten opis\n"
                          "\n"
                          "Ustawienie seDownloadsAhead w sekcji [config] pliku data/config.ini mówi, ile kanałów\n"
                          "pobiera się naraz (domyślnie 8, od 1 do 32; najwyżej 6 z jednego serwera).\n"
                          "Ustawienie seUserAgent zastępuje nazwę, którą program przedstawia się serwerom.\n"
                          "\n"
                          "Kod wyjścia:\n"
                          "  0  wszystkie kanały zsynchronizowano (poza pominiętymi na prośbę serwera)\n"
                          "  1  synchronizacja co najmniej jednego kanału się nie powiodła\n"
                          "  2  błędne wywołanie albo nie można odczytać listy kanałów\n"
                          "  3  folder bazowy jest używany przez działający program Newsling lub inną synchronizację\n"
                          "     (nie dotyczy --export-opml)\n"
                          "  4  nie można zapisać w folderze bazowym (na przykład brak miejsca na dysku)\n"
                          "  5  nie można odczytać pliku OPML do importu albo zapisać pliku eksportu\n");
}

namespace {

constexpr qint64 DueSlackSeconds = 60;

// An empty path means the option was not given; a non-empty error means the command line is
// refused, whatever else was filled in.
struct Options
{
    bool help = false;
    bool due = false;
    QString base;
    QString importOpml;
    QString exportOpml;
    QString error;
};

// Reads from left to right and stops at the first argument it can't use. An option given twice
// keeps its last value.
Options parse(const QStringList& arguments)
{
    Options options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
            options.help = true;
        } else if (argument == QLatin1String("--due")) {
            options.due = true;
        } else if (argument == QLatin1String("--base")) {
            if (i + 1 >= arguments.size()) {
                options.error = QStringLiteral("Brak nazwy folderu po opcji --base.");
                return options;
            }
            // Steps over the value, so the loop does not read it as an option. The next argument
            // is taken as it stands, even if it begins with a dash.
            options.base = arguments.at(++i);
        } else if (argument.startsWith(QLatin1String("--base="))) {
            // 7 is the length of "--base=": "--base=/srv/news" gives "/srv/news". With nothing
            // after the sign the path is empty, and run() chooses the folder as if the option were
            // absent.
            options.base = argument.mid(7);
        } else if (argument == QLatin1String("--import-opml") || argument == QLatin1String("--export-opml")) {
            if (i + 1 >= arguments.size()) {
                options.error = QStringLiteral("Brak nazwy pliku po opcji %1.").arg(argument);
                return options;
            }
            (argument == QLatin1String("--import-opml") ? options.importOpml : options.exportOpml) = arguments.at(++i);
        } else if (argument.startsWith(QLatin1String("--import-opml="))) {
            // 14 is the length of "--import-opml=", and "--export-opml=" is just as long; renaming
            // either option means changing its number.
            options.importOpml = argument.mid(14);
        } else if (argument.startsWith(QLatin1String("--export-opml="))) {
            options.exportOpml = argument.mid(14);
        } else {
            options.error = QStringLiteral("Nieznana opcja: %1").arg(argument);
            return options;
        }
    }
    // Tested after the loop, so the two are refused in either order and in either spelling.
    if (!options.importOpml.isEmpty() && !options.exportOpml.isEmpty())
        options.error = QStringLiteral("Opcji --import-opml i --export-opml nie można użyć razem.");
    return options;
}

// Opens the config file on each call, so the result reflects the file as it is at that moment. The
// other fields are filled in even when the proxy is switched off.
ProxySettings proxyFrom(const QString& configPath, const PasswordVault& vault)
{
    const IniFile ini(configPath);
    ProxySettings proxy;
    proxy.enabled = settings::readFlag(ini, settings::key::cbEnableProxy);
    proxy.server = settings::readText(ini, settings::key::edProxyServer);
    proxy.port = settings::readText(ini, settings::key::edProxyPort);
    proxy.user = settings::readText(ini, settings::key::edProxyUser);
    proxy.password = settings::readPassword(ini, settings::key::edProxyPassword, vault);
    return proxy;
}

} // namespace

int run(const QStringList& arguments, const QString& programFolder, QTextStream& out, QTextStream& err)
{
    const Options options = parse(arguments);
    // Errors come before help: "--help --nonsense" prints the error with the help on err and
    // returns UsageError, not Success.
    if (!options.error.isEmpty()) {
        err << options.error << "\n\n" << helpText();
        return UsageError;
    }
    if (options.help) {
        out << helpText();
        return Success;
    }

    BaseFolder folders;
    if (!options.base.isEmpty()) {
        if (!QDir(options.base).exists()) {
            err << QStringLiteral("Folder bazowy %1 nie istnieje.\n").arg(options.base);
            return UsageError;
        }
        // Made absolute, so the paths built from it do not depend on the current directory.
        folders = BaseFolder(QDir(options.base).absolutePath());
    } else {
        const BaseFolderChoice choice = chooseBaseFolder(userAppDataFolder(), programFolder);
        if (!choice.error.isEmpty()) {
            err << choice.error << '\n';
            return UsageError;
        }
        folders = choice.folder;
    }

    // Declared outside the branch below so that the object lives until run() returns, past the
    // final save. Constructing it is not enough: tryLock() asks for the lock, and an export never
    // calls it.
    BaseFolderLock lock(folders.base());
    // An export only reads the tree file, which every writer replaces whole: it runs beside the
    // window or a synchronisation. Every other command writes, and waits for the folder.
    if (options.exportOpml.isEmpty()) {
        // The three tests depend on their order. First a lock path that is reported as not a file,
        // then a lock neither obtained nor held elsewhere, both BaseFolderUnwritable; what is left
        // unlocked after these is in use by another process, which is BaseFolderBusy and worth a
        // retry.
        if (!lock.tryLock() && lock.notAFile()) {
            err << lock.notAFileText() << '\n';
            return BaseFolderUnwritable;
        }
        if (!lock.isLocked() && !lock.inUse()) {
            err << QStringLiteral("Nie można zapisać pliku blokady w folderze %1; sprawdź, czy na dysku jest wolne "
                                  "miejsce i czy folder można zapisywać.\n")
                       .arg(QDir::toNativeSeparators(folders.base()));
            return BaseFolderUnwritable;
        }
        if (!lock.isLocked()) {
            err << QStringLiteral(
                       "Folder %1 jest w tej chwili używany przez program Newsling albo inną synchronizację; "
                       "spróbuj ponownie po jego zamknięciu.\n")
                       .arg(QDir::toNativeSeparators(folders.base()));
            return BaseFolderBusy;
        }
    }

    // Declared before the downloader, whose proxy source keeps a reference to it; locals are
    // destroyed in reverse order, so the vault outlives that reference.
    const PasswordVault vault(PasswordVault::defaultKeyFilePath());
    const TreeFile treeFile(vault);
    const QString treePath = folders.dataFile(QStringLiteral("tvChannels.xml"));
    ChannelTree tree;
    // A failed load has to end the run here: going on would reach the save below with a tree that
    // does not hold the user's channels.
    if (const TreeLoadResult loaded = treeFile.load(treePath, tree); !loaded.ok) {
        const QString reason = loaded.limitText.isEmpty() ? QString() : QStringLiteral(": ") + loaded.limitText;
        err << QStringLiteral("Nie można odczytać listy kanałów %1%2.\n").arg(QDir::toNativeSeparators(treePath), reason);
        return UsageError;
    }

    // importFile() saves the tree and reports its own problems, so nothing is left to do but map
    // its answer to an exit code.
    if (!options.importOpml.isEmpty())
        return opmltool::importFile(options.importOpml, tree, treeFile, treePath, out, err) ? Success : OpmlFailed;
    if (!options.exportOpml.isEmpty())
        return opmltool::exportFile(options.exportOpml, tree, folders.data(), err) ? Success : OpmlFailed;

    SyncReport report;
    // Lines are printed as they are added and flushed one by one, so a pipe or log file shows
    // progress during a long run. Connected before the session starts, or the first lines would be
    // missed.
    QObject::connect(&report, &SyncReport::lineAdded, &report, [&out](const QString& text, ReportKind) {
        out << text << '\n';
        out.flush();
    });
    Downloader downloader(&report);
    const QString configPath = folders.dataFile(QStringLiteral("config.ini"));
    // The path is captured by value and the vault by reference; the settings are read when the
    // source is called, not here.
    downloader.setProxySource([configPath, &vault] { return proxyFrom(configPath, vault); });
    downloader.setUserAgent(Downloader::userAgentSetting(configPath));
    ChannelSynchronizer synchronizer(folders, downloader, report);
    synchronizer.setDownloadsAhead(settings::readInt(IniFile(configPath), settings::key::seDownloadsAhead));
    const ChannelSynchronizer::RetentionDefaults retention =
        ChannelSynchronizer::retentionDefaults(IniFile(configPath));
    // Unlike the proxy, these defaults are read once above, and the same values are handed out on
    // each call.
    synchronizer.setRetentionDefaults([retention] { return retention; });

    SyncSession session(tree, synchronizer, report);
    // Left empty without --due, which syncAll() takes as no filter.
    SyncSession::Turn due;
    if (options.due) {
        // Counted from lastupdate, which is taken as each download ends: a run from cron a little
        // less than an interval after the last one still takes the channel.
        const int minutes = settings::readInt(IniFile(configPath), settings::key::seInterval);
        // One moment serves for the whole run, so a channel that becomes due while others download
        // waits for the next run.
        const QDateTime now = session.now();
        due = [minutes, now](const ChannelNode* node) {
            // The record is dereferenced without a test, so the filter may be asked only about
            // channel nodes; runAll() checks isChannel() first.
            return updateinterval::isDue(*node->record(), minutes, now, DueSlackSeconds);
        };
    }
    // Passed as untimed even with --due: a timed run would swallow an escaping error, while here
    // it reaches the caller. The filter works the same either way.
    const SyncAllResult result = session.syncAll(false, due);

    // Saved whatever the result, so that one failing channel does not cost the others the changes
    // made to their records, which until here exist only in memory.
    if (!treeFile.save(treePath, tree)) {
        err << QStringLiteral("Nie można zapisać listy kanałów %1.\n").arg(QDir::toNativeSeparators(treePath));
        return ChannelFailed;
    }
    // A single failure decides the code: 1 failed channel among 40 gives ChannelFailed, though the
    // other 39 are saved.
    return result.failed > 0 ? ChannelFailed : Success;
}

} // namespace synctool
